/*
 * Turns a version's library list into artifacts, and downloads, checks or lists them as a class
 * path. All these paths share one selection, which normalises each library and drops the
 * natives-only ones and those the rules refuse, so they agree on what a platform needs. The full
 * download adds the natives to the same batch, lets a callback retry what failed, and unpacks only
 * after that. Missing or damaged files are gathered in lists where the work can go on, and become
 * exceptions where it can't.
 */
#include "core_lib/game/library_core.hpp"

#include "core_lib/common/archive.hpp"
#include "core_lib/common/files.hpp"
#include "core_lib/common/pool.hpp"
#include "core_lib/common/worker.hpp"
#include "core_lib/game/artifact.hpp"
#include "core_lib/game/version_info.hpp"
#include "core_lib/log/logger.hpp"

#include <numeric>

namespace brackwood {

namespace {

std::string name_in(const Json& record)
{
    return display_text(member(record, "name"));
}

// A name that ends in a "natives-" part is enough by itself. Legacy natives count only when there
// is no main jar: a library with both `natives` and `downloads.artifact` stays selected for its
// jar.
bool is_native_only_library(const Json& library)
{
    const bool has_jar = !object_at(member(library, "downloads"), "artifact").empty();
    return natives_classifier_of(name_in(library)) || (has_legacy_natives(library) && !has_jar);
}

/// The one selection behind the download, the check and the class path. `on_refused` hears what the rules leave out.
Json select_artifacts(const Json& libraries, const PlatformInfo& platform,
                      const std::function<void(const std::string& name)>& on_refused = {})
{
    Json artifacts = Json::array();
    for (const Json& listed : libraries) {
        const Json library = normalized_library(listed);
        // The natives test comes before the rules, so `on_refused` does not hear of a natives-only
        // library, even one that the rules would refuse too.
        if (is_native_only_library(library)) {
            core_logger.info("Skipping {} because its a native library.", name_in(library));
        } else if (!is_library_allowed_on(library, platform)) {
            if (on_refused)
                on_refused(name_in(library));
        } else {
            // Normalising has given it a path.
            artifacts.push_back(artifact_of(library, member(member(library, "downloads"), "artifact")).value());
        }
    }
    return artifacts;
}

/// The artifacts whose files lie inside the folder. The others are left out with a warning, so that one such record of
/// a loader's document stops neither the check of the others nor the download that follows it.
Json confined_artifacts(const Json& artifacts, const fs::path& libraries_dir)
{
    Json confined = Json::array();
    for (const Json& artifact : artifacts) {
        if (confined_artifact_path(libraries_dir, artifact))
            confined.push_back(artifact);
        else
            core_logger.warning("Artifact {} are not valid. Skipping...", name_in(artifact));
    }
    return confined;
}

/// The positions of the artifacts, largest first, so that no core is left hashing a large jar while the others have
/// finished.
std::vector<std::size_t> largest_first(const Json& artifacts)
{
    // Sorting positions instead of artifacts lets results be stored under the original index.
    // Sizes 10, none and 50 give the order 2, 0, 1: a missing size counts as 0, and the stable
    // sort keeps equal sizes in document order.
    std::vector<std::size_t> order(artifacts.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::ranges::stable_sort(order, std::greater(),
                             [&](std::size_t i) { return integer_at(artifacts[i], "size").value_or(0); });
    return order;
}

const Json& libraries_of(const Json& manifest)
{
    // An empty list is an error here, because a check of no libraries would otherwise report that
    // nothing is missing.
    const Json& libraries = array_at(manifest, "libraries");
    if (libraries.empty())
        throw VersionDataKeyNotFoundException("Libraries not found in manifest.");
    return libraries;
}

std::vector<HashAlgorithm> algorithms_of(const LibraryCheckOptions& options)
{
    // An empty list is accepted only with `verify_hash` off. An unknown name in the loop below
    // throws either way, before a single file has been looked at.
    if (options.verify_hash && options.allow_algorithms.empty())
        throw ValueError("algorithm must be provided if verify_hash is True");
    std::vector<HashAlgorithm> algorithms;
    for (const auto& name : options.allow_algorithms) {
        const auto algorithm = hash_algorithm_named(name);
        if (!algorithm)
            throw ValueError("Unsupported algorithm: " + name);
        algorithms.push_back(*algorithm);
    }
    return algorithms;
}

// Presence comes first, and is all that counts with `verify_hash` off. Runs inside the pool's
// tasks, so it must not write to anything the tasks share.
bool passes_check(const Json& artifact, const FileObject& file, const std::vector<HashAlgorithm>& algorithms,
                  const LibraryCheckOptions& options)
{
    if (!is_file(file.path())) {
        core_logger.debug("Artifact {} missing.", name_in(artifact));
        return false;
    }
    if (!options.verify_hash)
        return true;

    const auto algorithm = deciding_algorithm(file, algorithms);
    // Without an allowed digest the options choose between an exception and a warning. After the
    // warning, `is_artifact_intact` still gives the verdict, with no algorithm to go by.
    if (!algorithm) {
        const auto message = fmt::format("Library {} does not provide any hash that type is allowed in {}",
                                         name_in(artifact), quoted_list(options.allow_algorithms));
        if (options.throw_error_if_missing_hash)
            throw VersionDataKeyNotFoundException(message);
        core_logger.warning("{}", message);
    }
    const bool intact = is_artifact_intact(file, algorithm);
    if (algorithm)
        core_logger.debug("Hash {} for {} with algorithm {}", intact ? "match" : "mismatch", file.path(),
                          name_of(*algorithm));
    return intact;
}

bool can_be_kept(const Json& artifact, const FileObject& file, bool verify_hash)
{
    if (!is_file(file.path()))
        return false;
    // With `verify_hash` on, the digest settles it and the archive test is not reached. With it
    // off, an artifact without `flatten` is kept merely for being there.
    if (verify_hash)
        return is_artifact_intact(file, deciding_algorithm(file));
    // The natives check opens its jars whether or not digests are verified, so one that it refuses must be replaced.
    return !find_member(artifact, "flatten") || is_valid_zipfile(file.path());
}

/// Asking the player to try again would be no use for these.
void refuse_files_without_source(const std::vector<FileObject>& fails)
{
    // One file without an address is enough to throw, even if the others could be fetched again,
    // since the set could not become complete.
    std::vector<FileObject> lost;
    std::ranges::copy_if(fails, std::back_inserter(lost), [](const FileObject& file) { return !file.url; });
    if (lost.empty())
        return;
    const auto message =
        "These libraries are missing or damaged, and only the mod loader's installer can make them:\n" +
        path_lines(lost);
    throw DependencyException(message, message);
}

void recover(const std::vector<FileObject>& fails, const RedownloadCallback& redownload)
{
    // This must come before the callback, which then never receives a file without an address.
    // Returning normally means that the callback reported completion, and the caller relies on
    // that to start unpacking.
    refuse_files_without_source(fails);
    if (!redownload)
        throw DependencyException("Certain libraries download failed. Unable to continue unzip process.\n");
    if (const auto [complete, remaining] = redownload(fails); !complete)
        throw DownloadException("Unable to continue process due to certain libraries download failed:\n" +
                                path_lines(remaining));
}

} // namespace

Json collect_library_artifacts(const Json& specific_version_manifest, const PlatformInfo& platform)
{
    const Json& libraries = find_useful_part_in_specific_version_manifest(specific_version_manifest).libraries;
    Json artifacts = select_artifacts(libraries, platform, [](const std::string& name) {
        core_logger.debug("Library {} can't pass library rules.", name);
    });
    // Throws also when libraries were listed but all were filtered out. The check and the class
    // path throw only when the list itself is empty.
    if (artifacts.empty())
        throw DependencyException("Could not find any artifact in any of the libraries.");
    return artifacts;
}

// Sorts the artifacts into files that can stay, files to fetch and files that fail for lack of an
// address. Skipped records appear in neither list of the result, so the result may hold fewer
// files than there were artifacts.
BatchResult download_libraries(const Json& artifacts, const fs::path& output_dir,
                               const ProgressCallback& progress_callback, bool verify_hash)
{
    BatchResult result;
    std::vector<FileObject> wanted;
    for (const Json& artifact : artifacts) {
        this_worker::throw_if_stopped();
        // A missing `url` is accepted only for an artifact that an installer makes. Its file may
        // already be on disk, so it still has to reach the check below.
        if (!filled_text_at(artifact, "path") || !(filled_text_at(artifact, "url") || is_made_by_installer(artifact))) {
            core_logger.warning("Artifact {} has no path or url. Skipping.", name_in(artifact));
            continue;
        }
        auto file = artifact_file(output_dir, artifact);
        if (!file) {
            // One such record of a loader's document must not stop the download of all the others.
            core_logger.warning("{}. Skipping.", leaving_path_warning(artifact));
            continue;
        }
        if (!file->expected_sha1)
            core_logger.warning("File {} has no SHA1 hash.", file->path());
        // Both branches move from `file`, so nothing after them may use it. A damaged file with an
        // address is fetched again, and one without goes straight to the fails.
        if (can_be_kept(artifact, *file, verify_hash))
            result.successes.push_back(std::move(*file));
        else
            (file->url ? wanted : result.fails).push_back(std::move(*file));
    }

    // Only `wanted` is cleared of repeats. Kept files, and those without an address, are listed as
    // often as the artifacts name them.
    const auto batch = download_multiple_files(without_repeats(wanted),
                                               {.progress_callback = progress_callback, .verify_hash = verify_hash});
    std::ranges::copy(batch.fails, std::back_inserter(result.fails));
    std::ranges::copy(batch.successes, std::back_inserter(result.successes));
    return result;
}

std::vector<fs::path> check_libraries_exists_and_verify(const Json& manifest, const fs::path& libraries_dir,
                                                        const LibraryCheckOptions& options,
                                                        const PlatformInfo& platform)
{
    const auto algorithms = algorithms_of(options);
    const Json artifacts = confined_artifacts(select_artifacts(libraries_of(manifest), platform), libraries_dir);
    // Each task writes only to the slot of its own artifact, so no lock is needed. The slots go by
    // `order[i]`, not by `i`: with the order 2, 0, 1 the first task fills slot 2. Both vectors
    // must keep their size while the pool runs.
    std::vector<std::optional<fs::path>> failed(artifacts.size());
    std::vector<std::exception_ptr> errors(artifacts.size());
    const auto order = largest_first(artifacts);
    run_pool(
        order.size(), core_count(),
        [&](std::size_t i) {
            const Json& artifact = artifacts[order[i]];
            // `confined_artifacts` has kept only those inside the folder.
            if (auto file = artifact_file(libraries_dir, artifact).value();
                !passes_check(artifact, file, algorithms, options))
                failed[order[i]] = file.path();
        },
        [&](std::size_t i, const std::exception_ptr& error) { errors[order[i]] = error; });

    // The error that a check of one library after another would have met first.
    if (const auto error = std::ranges::find_if(errors, [](const auto& caught) { return caught != nullptr; });
        error != errors.end())
        std::rethrow_exception(*error);
    // Reading the slots by position restores the manifest's order, whatever order the tasks ran
    // in. One error above discards the whole list.
    std::vector<fs::path> missing;
    for (auto& path : failed) {
        if (path)
            missing.push_back(std::move(*path));
    }
    return missing;
}

std::string generate_classpath(const Json& manifest, const fs::path& libraries_dir, const fs::path& core_file_path,
                               const PlatformInfo& platform)
{
    std::vector<std::string> entries;
    // Only presence is tested here, not digests. The first missing file ends the call, so no
    // partial class path is returned.
    for (const Json& artifact : select_artifacts(libraries_of(manifest), platform)) {
        const auto path = artifact_path(libraries_dir, artifact);
        if (!is_file(path)) {
            const auto hint = is_made_by_installer(artifact) ? fmt::format(" Its installer makes {}.", path) : "";
            throw FileError(std::errc::no_such_file_or_directory,
                            fmt::format("Artifact {} missing.{}", name_in(artifact), hint));
        }
        entries.push_back(path.generic_string());
    }
    entries.push_back(core_file_path.generic_string());
    // The separator belongs to the platform passed in, which need not be the host. With ":",
    // `lib/a.jar` and `client.jar` give `lib/a.jar:client.jar`.
    return join(entries, std::string(1, platform.path_list_separator()));
}

bool check_full_libraries_exists(const Json& manifest, const fs::path& libraries_dir, const fs::path& natives_dir,
                                 const FullCheckOptions& options, const PlatformInfo& platform)
{
    // Both checks run whatever the first one finds, so absent natives do not hide an exception or
    // a log entry from the libraries.
    const bool natives_exist = check_natives_exists(manifest, libraries_dir, natives_dir, options.features, platform);
    const auto missing =
        check_libraries_exists_and_verify(manifest, libraries_dir, {.verify_hash = options.verify_hash}, platform);
    return natives_exist && missing.empty();
}

void download_full_libraries(const Json& manifest, const fs::path& libraries_dir, const fs::path& default_natives_dir,
                             const FullDownloadOptions& options, const PlatformInfo& platform)
{
    // Settled before anything is fetched, so an exception here leaves the disk without new
    // downloads.
    const auto natives_dir =
        locate_natives_extract_dir_by_manifest(manifest, default_natives_dir, options.features, platform);
    // The natives join the batch to share its download and recovery, but `natives` is kept apart
    // because only those archives are unpacked.
    Json batch = collect_library_artifacts(manifest, platform);
    const Json natives = collect_native_artifacts(manifest, platform);
    batch.insert(batch.end(), natives.begin(), natives.end());
    core_logger.info("Supported native count: {}", natives.size());

    const auto fails = download_libraries(batch, libraries_dir, options.progress_callback, options.verify_hash).fails;
    if (!fails.empty())
        recover(fails, options.redownload_callback);
    // Reached only when nothing failed or `recover` returned, so unpacking does not start with
    // files known to be missing.
    unzip_natives(natives, libraries_dir, natives_dir);
}

} // namespace brackwood
