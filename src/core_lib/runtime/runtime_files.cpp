/*
 * Compares a runtime manifest with a folder on disk and finishes the folder once the files are
 * there. Each manifest entry is checked on a pool of workers and yields a result that says what it
 * is and whether it can be skipped; the results are then sorted into files, executables, links and
 * folders to be made. Finishing creates folders, then sets modes, then makes links. Paths and link
 * targets are tested against the runtime folder, and links are tested again when they are made,
 * since the disk may have changed in between.
 */
#include "core_lib/runtime/runtime_files.hpp"

#include "core_lib/common/confine.hpp"
#include "core_lib/common/files.hpp"
#include "core_lib/common/pool.hpp"
#include "core_lib/log/logger.hpp"
#include "core_lib/platform/platform.hpp"

namespace brackwood {

namespace {

constexpr auto EXECUTABLE_MODE = static_cast<fs::perms>(0755);

// Compares the text stored in the link, not the file it leads to, so a link whose target does not
// exist yet can be in place. The generic form evens out the separators. A missing path or an
// ordinary file sets the error code and gives false.
bool is_in_place(const RuntimeLink& link)
{
    std::error_code not_a_link;
    const auto present = fs::read_symlink(link.destination, not_a_link);
    return !not_a_link && present.generic_string() == link.source.generic_string();
}

/// Follows the links on the disk: each of two links can stay inside by its text, and lead out through the other.
bool stays_inside(const fs::path& runtime_dir, const RuntimeLink& link)
{
    const auto folder = link.destination.parent_path();
    // A relative target counts from the link's own folder: for a link at a/b, "../c" means c in
    // the runtime folder, while "../../c" leads out of it. A target with a root is refused
    // outright.
    return !link.source.has_root_path() && resolves_inside(runtime_dir, folder) &&
           resolves_inside(runtime_dir, folder / link.source);
}

[[noreturn]] void refuse_link(const RuntimeLink& link)
{
    throw RuntimeManifestDataException(
        fmt::format("Runtime link leads outside the runtime directory: {} -> {}", link.destination, link.source));
}

fs::path destination_of(const std::string& name, const fs::path& runtime_dir, bool is_link)
{
    const auto destination = try_confine(runtime_dir, name);
    // A link that stands in the place of a link is replaced, not followed.
    if (!destination || !resolves_inside(runtime_dir, is_link ? destination->parent_path() : *destination))
        throw RuntimeManifestDataException("Runtime file path is outside the runtime directory: " + name);
    return *destination;
}

FileObject describe_file(const std::string& name, const Json& entry, const fs::path& destination,
                         const RuntimeCheckOptions& options)
{
    const auto& download = object_at(object_at(entry, "downloads"), options.use_raw ? "raw" : "lzma");
    FileObject file(destination, {.url = text_at(download, "url"), .sha1 = text_at(download, "sha1")});
    // A missing or negative size leaves expected_size unset, which sends is_in_place to the hash
    // even with no_hash_check.
    if (const auto size = integer_at(download, "size"); size && *size >= 0)
        file.expected_size = static_cast<std::uintmax_t>(*size);

    // A missing hash is tolerated with no_hash_check, but a missing URL is an error either way.
    if (file.expected(HashAlgorithm::Sha1).empty() && !options.no_hash_check)
        throw RuntimeManifestDataException("Runtime manifest missing sha1 data from " + file.url.value_or(name));
    if (file.url.value_or("").empty())
        throw RuntimeManifestDataException("Runtime manifest missing file url. " + name);
    return file;
}

bool is_in_place(const FileObject& file, bool no_hash_check)
{
    if (!is_file(file.path()))
        return false;
    // The condition groups as (no_hash_check && expected_size) ? size differs : hash differs. The
    // quick comparison of sizes is thus used when the hash is waived and a size is known;
    // otherwise the file is hashed.
    if (no_hash_check && file.expected_size ? file.size() != *file.expected_size : !file.verify_sha1())
        return false;
    core_logger.debug("Runtime file {} already exists.{}", file.path(), no_hash_check ? " (no_hash_check=True)" : "");
    return true;
}

RuntimeCheckResult check_runtime_file(const std::string& name, const Json& entry, const fs::path& runtime_dir,
                                      const RuntimeCheckOptions& options)
{
    const auto type = text_at(entry, "type").value_or("");
    const auto destination = destination_of(name, runtime_dir, type == "link");
    RuntimeCheckResult result{.is_executable = flag_at(entry, "executable").value_or(false),
                              .target_path = destination};
    // An empty target is treated like a missing one, which the branch for links then rejects.
    if (const auto target = text_at(entry, "target"); target && !target->empty())
        result.source_path = *target;

    if (type == "file") {
        const auto file = describe_file(name, entry, destination, options);
        // Replaces the plain path with the FileObject. The type held in target_path is what tells
        // sort_into that this is a file.
        result.target_path = file;
        result.skip = is_in_place(file, options.no_hash_check);
    } else if (type == "directory") {
        result.skip = is_folder(destination);
    } else if (type == "link") {
        if (!result.source_path)
            throw RuntimeManifestDataException("Invalid source path: None");
        const RuntimeLink link{destination, *result.source_path};
        // Tested before anything is downloaded, so a manifest with such a link fails early.
        if (!stays_inside(runtime_dir, link))
            refuse_link(link);
        result.is_symlink = true;
        result.skip = is_in_place(link);
    } else {
        throw RuntimeManifestDataException(type.empty() ? "Runtime manifest missing file type. " + name
                                                        : "Unsupported file type: " + type);
    }
    return result;
}

void sort_into(RuntimeFiles& missing, const RuntimeCheckResult& result)
{
    const auto* file = std::get_if<FileObject>(&result.target_path);
    const auto& destination = file ? file->path() : std::get<fs::path>(result.target_path);
    // Skipped entries go into no list. The link's source_path can be read without a test because
    // check_runtime_file throws for a link that has none. What is neither file nor link is a
    // folder.
    if (result.skip)
        core_logger.debug("Skip file: {}", destination);
    else if (file)
        (result.is_executable ? missing.executables : missing.files).push_back(*file);
    else if (result.is_symlink)
        missing.symlinks.push_back({destination, *result.source_path});
    else
        missing.dirs.push_back(destination);
}

void mark_executable(const fs::path& path)
{
    // The bits are added to those present, so 0600 becomes 0755 and 0664 becomes 0775. On Windows
    // nothing is done, and a missing path is passed over.
    if (!get_platform_info().is_windows() && path_exists(path))
        fs::permissions(path, EXECUTABLE_MODE, fs::perm_options::add);
}

void make_link(const RuntimeLink& link)
{
    if (is_in_place(link))
        return;
    try {
        // A bare relative name has an empty parent path, which cannot be created; the absolute
        // path always has a folder.
        fs::create_directories(fs::absolute(link.destination).parent_path());
        // symlink_status looks at the link itself. A plain status would follow it and report a
        // dangling link as missing, and create_symlink would then fail.
        const auto present = fs::symlink_status(link.destination);
        if (fs::is_symlink(present) || fs::is_directory(present))
            fs::remove(link.destination); // Fails for a folder that holds anything.
        else if (fs::exists(present))
            throw FileError(
                std::errc::file_exists,
                fmt::format("Cannot create symlink: destination is an existing file: {}", link.destination));
        fs::create_symlink(fs::path(link.source).make_preferred(), link.destination);
    } catch (const std::system_error& error) {
        // The system error stays attached as the nested exception, so its cause can still be read.
        std::throw_with_nested(LauncherException(
            fmt::format("Failed to create symlink {} -> {}: {}", link.destination, link.source, error.what())));
    }
}

// Works in two passes and throws at the end, so one refused link does not keep the others from
// being made. If several are refused, the exception names the last one noted.
void make_links_inside(const fs::path& runtime_dir, const std::vector<RuntimeLink>& links)
{
    const RuntimeLink* refused = nullptr;
    // Links are made one after another because the test for each depends on those already on the
    // disk.
    for (const auto& link : links) {
        if (stays_inside(runtime_dir, link))
            make_link(link);
        else
            refused = &link;
    }
    // A later link can change where an earlier one leads.
    for (const auto& link : links) {
        // Take p/one -> "two/../../c", made while p/two is absent: it leads to c inside. Once
        // p/two -> "../q" exists, the same text climbs from q and ends above the runtime folder,
        // so p/one is removed. The test of the parent folder and of the link's text keeps the
        // removal to a link inside the folder that matches the manifest.
        const bool is_ours = resolves_inside(runtime_dir, link.destination.parent_path()) && is_in_place(link);
        if (is_ours && !stays_inside(runtime_dir, link)) {
            fs::remove(link.destination);
            refused = &link;
        }
    }
    if (refused)
        refuse_link(*refused);
}

} // namespace

RuntimeFiles collect_runtime_files(const Json& manifest, const fs::path& runtime_dir,
                                   const RuntimeCheckOptions& options)
{
    std::vector<std::pair<std::string, const Json*>> entries;
    // The pool works by index, so the entries are laid out in a vector. The pointers lead into the
    // manifest, which outlives the run.
    for (const auto& [name, entry] : object_at(manifest, "files").items())
        entries.emplace_back(name, &entry);

    // Sized beforehand so that each task writes to its own slot without a lock. Sorting waits
    // until the pool is done and follows the manifest's order, whichever task finished first.
    std::vector<RuntimeCheckResult> results(entries.size());
    run_pool(entries.size(), options.max_workers, [&](std::size_t index) {
        results[index] = check_runtime_file(entries[index].first, *entries[index].second, runtime_dir, options);
    });

    RuntimeFiles missing;
    for (const auto& result : results)
        sort_into(missing, result);
    if (!options.use_raw)
        core_logger.warning("The \"raw\" flag is not enabled, but the launcher does not support compressed files yet. "
                            "You will likely need to decompress all files before using them.");
    return missing;
}

void post_process_runtime_dir(const std::vector<fs::path>& dirs, const std::vector<fs::path>& executables,
                              const std::vector<RuntimeLink>& symlinks, const RuntimeFinishOptions& options)
{
    // The order counts: folders come before links, because make_link replaces an empty folder at
    // its destination and a link made earlier would stand in the folder's way.
    run_pool(dirs.size(), options.max_workers, [&](std::size_t index) { fs::create_directories(dirs[index]); });
    run_pool(executables.size(), options.max_workers, [&](std::size_t index) { mark_executable(executables[index]); });
    // The test for staying inside needs a root to measure against, so it applies when runtime_dir
    // is given. Otherwise the links are made in order, and the first failure ends the loop.
    if (options.runtime_dir)
        make_links_inside(*options.runtime_dir, symlinks);
    else
        std::ranges::for_each(symlinks, make_link);
}

} // namespace brackwood
