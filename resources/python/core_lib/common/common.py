"""Hands a plugin its own records back from the downloads, which work on copies."""

from collections import defaultdict


def _if_callable(callback):
    return callback if callable(callback) else None


def _source(file):
    return file.path, file.url, file.expected_sha1, file.expected_sha256, file.expected_sha512, file.expected_md5


def download_file(
    file, overwrite=True, progress_callback=None, safe_download=True, max_temp_suffix_retry=5, *, timeout=5, verify_hash=True
):
    _download_file(
        file, overwrite, _if_callable(progress_callback), safe_download, max_temp_suffix_retry, timeout, verify_hash
    )
    return file


def download_multiple_files(
    files, download_callback=None, max_workers=THREADED_DOWNLOAD_MAX_WORKERS, progress_callback=None, *, verify_hash=True
):
    files = list(files)
    outcome = _download_multiple_files(
        files, _if_callable(download_callback), max_workers, _if_callable(progress_callback), verify_hash
    )
    for file in files:
        file.invalidate_hash_cache()
    return tuple(_originals_of(copies, files) for copies in outcome)


def _originals_of(copies, files):
    # Each list on its own, since a file whose callback failed is in both.
    originals = defaultdict(list)
    for file in files:
        originals[_source(file)].append(file)
    return [originals[_source(copy)].pop() for copy in copies]
