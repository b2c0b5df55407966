/*
 * Turns a library entry into an artifact, then into a path confined to the libraries folder and a
 * file object with its expected digests, and judges the file found there. The flag for
 * installer-made libraries is read before normalising and again when the artifact is built, where
 * it takes the place of an address. The path lookup that answers nothing and the one that throws
 * share one confinement test, so they refuse the same paths.
 */
#include "core_lib/game/artifact.hpp"

#include "core_lib/common/archive.hpp"
#include "core_lib/common/confine.hpp"
#include "core_lib/game/libraryx.hpp"

namespace brackwood {

bool is_made_by_installer(const Json& library_or_artifact)
{
    return is_truthy(member(library_or_artifact, IGNORE_MISSING_URL_KEY));
}

Json normalized_library(const Json& library)
{
    return normalize_library_to_common_struct(library, {.ignore_missing_url = is_made_by_installer(library)});
}

std::optional<Json> artifact_of(const Json& library, const Json& source, const ArtifactOptions& options)
{
    auto artifact = generate_formatted_artifact_with_name(display_text(member(library, "name")), source, options);
    // The test looks at `source`, not at the artifact, so an address that appears only in the
    // artifact is dropped. The flag is then copied over, which lets `is_made_by_installer` work on
    // the artifact as well as on the library.
    if (artifact && is_made_by_installer(library) && !filled_text_at(source, "url")) {
        artifact->erase("url");
        (*artifact)[IGNORE_MISSING_URL_KEY] = true;
    }
    return artifact;
}

std::string leaving_path_warning(const Json& artifact)
{
    return fmt::format("Library {} has a path that leaves the libraries folder: {}",
                       display_text(member(artifact, "name")), text_at(artifact, "path").value_or(""));
}

std::optional<fs::path> confined_artifact_path(const fs::path& libraries_dir, const Json& artifact)
{
    return try_confine(libraries_dir, text_at(artifact, "path").value_or(""));
}

fs::path artifact_path(const fs::path& libraries_dir, const Json& artifact)
{
    if (auto confined = confined_artifact_path(libraries_dir, artifact))
        return *confined;
    const auto message = leaving_path_warning(artifact);
    throw DependencyException(message, message);
}

std::optional<FileObject> artifact_file(const fs::path& libraries_dir, const Json& artifact)
{
    auto path = confined_artifact_path(libraries_dir, artifact);
    if (!path)
        return std::nullopt;
    return FileObject(std::move(*path), {.url = filled_text_at(artifact, "url"),
                                         .sha1 = filled_text_at(artifact, "sha1"),
                                         .sha256 = filled_text_at(artifact, "sha256"),
                                         .sha512 = filled_text_at(artifact, "sha512"),
                                         .md5 = filled_text_at(artifact, "md5"),
                                         .size = size_at(artifact, "size")});
}

std::optional<HashAlgorithm> deciding_algorithm(const FileObject& file, const std::vector<HashAlgorithm>& algorithms)
{
    // The order of the list is the priority. With the default list, a file that has both an
    // expected SHA-256 and an expected MD5 is judged by SHA-256.
    const auto found =
        std::ranges::find_if(algorithms, [&](auto algorithm) { return !file.expected(algorithm).empty(); });
    return found == algorithms.end() ? std::nullopt : std::optional(*found);
}

bool is_artifact_intact(const FileObject& file, std::optional<HashAlgorithm> algorithm)
{
    if (algorithm)
        return file.verify(*algorithm);
    return to_lower(file.path().extension().string()) == ".jar" ? is_valid_zipfile(file.path()) : file.size() > 0;
}

} // namespace brackwood
