/*
 * Installs a Java runtime component from a published index. The index is fetched first, then the
 * platform's key and the component name select an entry, whose manifest is fetched, checked
 * against the index's SHA-1 and parsed. The manifest is compared with the folder on disk, the
 * missing files are downloaded, and folders, modes and links are finished last. Failures of HTTP
 * and of JSON parsing on the way to a manifest reach the caller as RuntimeManifestFetchException.
 */
#include "core_lib/runtime/mojang.hpp"

#include "core_lib/common/confine.hpp"
#include "core_lib/common/http.hpp"
#include "core_lib/game/platform_keys.hpp"
#include "core_lib/log/logger.hpp"

namespace brackwood {

namespace {

[[noreturn]] void fail_to_fetch(const std::string& url, std::string_view reason)
{
    throw RuntimeManifestFetchException(fmt::format("Unable to fetch runtime manifest from {}: {}", url, reason));
}

std::string fetch_document(const std::string& url, const HttpOptions& options = {})
{
    try {
        return fetch_bytes(url, options);
    } catch (const HttpError& error) {
        fail_to_fetch(url, error.what());
    }
}

Json parse_and_log(std::string_view bytes)
{
    auto document = parse_json(bytes);
    // The check avoids turning a whole manifest into text when the debug level is off.
    if (Logger::is_enabled(LogLevel::Debug))
        core_logger.debug("RuntimeManifest: {}", dump_json(document));
    return document;
}

std::string manifest_field(const Json& entry, std::string_view key)
{
    // A missing field becomes an empty string, so callers test for empty alone.
    return text_at(object_at(entry, "manifest"), key).value_or("");
}

void download_all(const std::vector<FileObject>& files, const RuntimeInstallOptions& options)
{
    auto fails = download_multiple_files(files, {.max_workers = options.max_download_workers,
                                                 .progress_callback = options.progress_callback})
                     .fails;
    bool complete = fails.empty();
    // The callback gets the failed files and returns whether all is now complete, with the files
    // that still fail. Without a callback, a single failed file makes the installation throw.
    if (!complete && options.redownload_callback)
        std::tie(complete, fails) = options.redownload_callback(fails);
    if (complete)
        return;
    core_logger.warning("Download failed for runtime files: \n{}", path_lines(fails));
    throw DownloadException("Unable to download some runtime files.\n");
}

/// Those already in place too: a copied folder may have lost its modes.
std::vector<fs::path> all_executables(const Json& manifest, const fs::path& runtime_dir)
{
    std::vector<fs::path> executables;
    for (const auto& [name, entry] : object_at(manifest, "files").items()) {
        // An entry without the flag counts as not executable.
        if (text_at(entry, "type") == "file" && flag_at(entry, "executable").value_or(false))
            executables.push_back(confine(runtime_dir, name));
    }
    return executables;
}

} // namespace

std::optional<std::string> get_current_platform_runtime_key(const PlatformInfo& platform)
{
    const auto family = look_up(RUNTIME_PLATFORM_MAP, platform.platform_name);
    // Each family that the first map yields must also be a key of RUNTIME_ARCH_MAP, since at() has
    // no fallback. An unknown platform or architecture leaves the suffix empty.
    const auto suffix = family ? look_up(RUNTIME_ARCH_MAP.at(*family), platform.arch) : std::nullopt;
    if (!suffix)
        return std::nullopt;
    // Some sections are named by the family alone, marked by RUNTIME_ARCH_EMPTY: "linux" as
    // against "windows-x64".
    return *suffix == RUNTIME_ARCH_EMPTY ? *family : *family + "-" + *suffix;
}

Json fetch_runtime_manifest(const std::string& manifest_url, std::chrono::milliseconds timeout)
{
    core_logger.debug("Getting version manifest from {}", manifest_url);
    try {
        // Parsing happens inside the try block for the sake of JsonError; a failed fetch has
        // already been converted and passes through unchanged.
        return parse_and_log(fetch_document(manifest_url, {.timeout = timeout}));
    } catch (const JsonError& error) {
        throw RuntimeManifestFetchException(
            fmt::format("Unable to deserialize response data into dictionary: {}", error.what()));
    }
}

std::vector<const Json*> find_support_runtime_manifests_info(const Json& root_runtime_manifest,
                                                             const std::string& require_component)
{
    const auto key = get_current_platform_runtime_key();
    if (!key)
        throw UnsupportedPlatformException("Theres no runtime support the current platform or architecture.");
    const auto& components = object_at(root_runtime_manifest, *key);
    if (components.empty())
        throw RuntimeManifestDataException(fmt::format("Root runtime manifest missing runtime key {} data.", *key));
    const auto& entries = array_at(components, require_component);
    if (entries.empty())
        throw RuntimeManifestDataException("Found require component section. But is empty: " + require_component);

    // The pointers refer to elements inside root_runtime_manifest, which must outlive them and
    // stay unmodified.
    std::vector<const Json*> usable;
    for (const auto& entry : entries) {
        // Entries without a URL are skipped, so the first usable entry need not be the first in
        // the index.
        if (!manifest_field(entry, "url").empty())
            usable.push_back(&entry);
    }
    if (usable.empty())
        throw RuntimeManifestDataException("No usable runtime manifest data found for component " + require_component);
    return usable;
}

Json get_support_runtime_manifest(const Json& root_runtime_manifest, const std::string& require_component,
                                  bool no_hash_check)
{
    // The vector is a temporary, but the entry belongs to the index, so the reference stays valid
    // after this line.
    const auto& entry = *find_support_runtime_manifests_info(root_runtime_manifest, require_component).front();
    const auto url = manifest_field(entry, "url");
    const auto expected = manifest_field(entry, "sha1");
    // Checked before the fetch, so a manifest that could not be verified is not downloaded at all.
    if (expected.empty() && !no_hash_check)
        throw RuntimeManifestDataException("Runtime manifest missing sha1 data from " + url);

    const auto bytes = fetch_document(url);
    // The digest is taken over the raw bytes before parsing, because parsing and dumping again
    // need not give the same bytes. With no_hash_check a mismatch is ignored.
    if (const auto digest = digest_of(bytes); digest != expected && !no_hash_check)
        fail_to_fetch(url, fmt::format("Hash mismatch for runtime manifest from url {} got {} and root manifest "
                                       "expected {}",
                                       url, digest, expected));
    try {
        return parse_and_log(bytes);
    } catch (const JsonError& error) {
        fail_to_fetch(url, error.what());
    }
}

void download_java_runtimes(const std::string& component, const fs::path& runtime_dir,
                            const RuntimeInstallOptions& options)
{
    // The index is a temporary that lives until the end of this statement; the manifest is
    // returned by value and does not depend on it.
    const auto manifest = get_support_runtime_manifest(fetch_runtime_manifest(), component, options.no_hash_check);
    auto missing = collect_runtime_files(
        manifest, runtime_dir, {.max_workers = options.max_check_workers, .no_hash_check = options.no_hash_check});

    // Executables are downloaded together with the other files. Their separate list is not needed
    // afterwards, as the modes are set from the manifest itself.
    std::ranges::move(missing.executables, std::back_inserter(missing.files));
    // Throws when files are still missing, so no modes or links are touched then. A repeated call
    // skips the files that are already in place.
    download_all(missing.files, options);
    // This must follow the download, because mark_executable passes over a path that does not
    // exist yet.
    post_process_runtime_dir(missing.dirs, all_executables(manifest, runtime_dir), missing.symlinks,
                             {.max_workers = options.max_check_workers, .runtime_dir = runtime_dir});
}

} // namespace brackwood
