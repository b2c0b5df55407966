/*
 * Works out where an installer's libraries belong, copies those that it carries into the libraries
 * folder and lists those that are still to be downloaded. Destinations pass through one check that
 * throws for a path outside that folder. Running the copy before the list is collected can save
 * downloads, because a file already in place with a matching digest is dropped from the list.
 */
#include "core_lib/game/mod/install_libraries.hpp"

#include "core_lib/common/confine.hpp"
#include "core_lib/common/files.hpp"
#include "core_lib/game/library.hpp"
#include "core_lib/game/mod/mod_core.hpp"

#include <set>

namespace brackwood::forge_like {
namespace {

// Paths from library entries, coordinates and unpacked trees all come through here, so code that
// builds a new destination should do so too.
fs::path inside_libraries(const fs::path& libraries_dir, const std::string& relative_path)
{
    const auto path = try_confine(libraries_dir, relative_path);
    if (!path)
        throw LoaderInstallError(fmt::format("Library path is outside the libraries directory: {}", relative_path));
    return *path;
}

/// Absent for a library that has only natives, which the launch itself fetches.
std::optional<InstallLibrary> read_library(const Json& record, const fs::path& libraries_dir)
{
    const auto library = normalize_library_to_common_struct(record);
    const auto& artifact = object_at(object_at(library, "downloads"), "artifact");
    if (artifact.empty())
        return std::nullopt;

    FileSource source{
        .url = text_at(artifact, "url"), .sha1 = filled_text_at(artifact, "sha1"), .size = size_at(artifact, "size")};
    // The last two fields are read from the entry as it was written, not from the normalized copy
    // that gives the path, address, digest and size.
    return InstallLibrary{
        .file = FileObject(inside_libraries(libraries_dir, text_at(artifact, "path").value_or("")), std::move(source)),
        .downloadable = !is_supplied_by_installer(record),
        .checksums = texts_of(array_at(record, "checksums"))};
}

bool same_content(const fs::path& left, const fs::path& right)
{
    // Sizes are compared first, so files of different length are told apart without reading them.
    // Both files must exist, or `file_size` throws.
    return fs::file_size(left) == fs::file_size(right) && digest_of_file(left) == digest_of_file(right);
}

void copy_artifact(const fs::path& source, const fs::path& destination)
{
    replace_with_copy_in_room(source, destination, {.sync = false});
    // The copy is read back and compared, so one that came out short or altered is reported here
    // rather than when the library is used.
    if (!same_content(source, destination))
        throw LoaderInstallError("The copy differs from the original.");
}

} // namespace

fs::path library_path(const fs::path& libraries_dir, const std::string& coordinate)
{
    return inside_libraries(libraries_dir, parse_maven_coordinate(coordinate).repo_path());
}

bool InstallLibrary::is_intact() const
{
    // The checks run from cheap to costly: presence, size, then digest. A recorded size that
    // differs ends the matter without hashing.
    if (!is_file(file.path()) || (file.expected_size && !file.verify_size()))
        return false;
    if (file.expected_sha1)
        return file.verify_sha1();
    // A single expected SHA-1, when there is one, has already decided; the list counts only
    // without it. With neither, a file that is present and of the right size passes, which is why
    // `collect_install_dependencies` asks `has_digest` as well.
    return checksums.empty() || is_one_of(file.sha1(), checksums);
}

std::vector<InstallLibrary> list_install_libraries(const Json& document, const fs::path& libraries_dir,
                                                   std::string_view place)
{
    std::vector<InstallLibrary> libraries;
    const auto& records = array_at(document, "libraries");
    for (std::size_t index = 0; index < records.size(); ++index) {
        // The platform rule is inside the try as well, so a malformed rule is also reported with
        // its place and index. One bad entry fails the whole list.
        try {
            if (!is_library_allowed_on(records[index], get_platform_info()))
                continue;
            if (auto library = read_library(records[index], libraries_dir))
                libraries.push_back(std::move(*library));
        } catch (const std::exception& error) {
            throw LoaderInstallError(
                fmt::format("Invalid install dependency in {} libraries[{}]: {}", place, index, error.what()));
        }
    }
    return libraries;
}

std::vector<InstallLibrary> list_install_libraries(const LoaderInstallPlan& plan, const fs::path& libraries_dir)
{
    // The order matters when both documents name the same file: duplicates stay in this list, and
    // `collect_install_dependencies` keeps the first one that is downloadable.
    auto libraries = list_install_libraries(plan.version_manifest, libraries_dir, "version manifest");
    std::ranges::move(list_install_libraries(plan.install_profile, libraries_dir, "install profile"),
                      std::back_inserter(libraries));
    return libraries;
}

std::map<fs::path, fs::path> find_embedded_artifacts(const LoaderInstallPlan& plan, const fs::path& libraries_dir)
{
    std::map<fs::path, fs::path> sources;
    // `emplace` keeps the first source for a destination. A second is accepted if its content is
    // identical, and otherwise throws, as there is no rule for which of the two should win.
    const auto add = [&](const fs::path& destination, const fs::path& source) {
        const auto [known, added] = sources.emplace(destination, source);
        if (!added && !same_content(known->second, source))
            throw LoaderInstallError(fmt::format("Conflicting embedded artifacts for {}", destination));
    };

    // Either folder may be absent. Both mirror the layout of the libraries folder, so
    // "maven/a/b.jar" is meant for "a/b.jar".
    for (const auto* name : {"maven", "libraries"}) {
        const auto tree = plan.extracted_dir() / name;
        if (!is_folder(tree))
            continue;
        for (const auto& entry : fs::recursive_directory_iterator(tree)) {
            if (entry.is_regular_file())
                add(inside_libraries(libraries_dir, entry.path().lexically_relative(tree).string()), entry.path());
        }
    }

    // The legacy form names one more jar: "filePath" is its place in the installer, and "path" is
    // the Maven coordinate that gives its destination.
    const auto& legacy = object_at(plan.install_profile, "install");
    if (const auto member = text_at(legacy, "filePath"))
        add(library_path(libraries_dir, text_at(legacy, "path").value_or("")),
            installer_member(plan.extracted_dir(), *member));
    return sources;
}

std::vector<fs::path> copy_embedded_artifacts(const LoaderInstallPlan& plan, const fs::path& libraries_dir)
{
    try {
        std::vector<fs::path> written;
        // The whole map is built before the first copy, so a conflict or a path outside the folder
        // throws while nothing has been written yet.
        for (const auto& [destination, source] : find_embedded_artifacts(plan, libraries_dir)) {
            if (is_file(destination) && same_content(source, destination))
                continue;
            copy_artifact(source, destination);
            written.push_back(destination);
        }
        return written;
    } catch (const std::exception& error) {
        throw LoaderInstallError(fmt::format("Failed to copy embedded artifacts: {}", error.what()));
    }
}

std::vector<FileObject> collect_install_dependencies(const LoaderInstallPlan& plan, const fs::path& libraries_dir)
{
    std::vector<FileObject> files;
    std::set<fs::path> seen;
    for (auto& library : list_install_libraries(plan, libraries_dir)) {
        // The order of these two tests matters: an entry that the installer supplies does not
        // claim its path, so a later downloadable entry for the same path is still considered.
        if (!library.downloadable || !seen.insert(library.file.path()).second)
            continue;
        // Without a digest a file's presence proves little, so such a library is listed again even
        // when it is there.
        if (library.has_digest() && library.is_intact())
            continue;
        // `is_intact` may have hashed the old file; that result must not be taken for the digest
        // of the one about to be downloaded.
        library.file.invalidate_hash_cache();
        files.push_back(std::move(library.file));
    }
    return files;
}

} // namespace brackwood::forge_like
