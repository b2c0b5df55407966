#pragma once

#include "core_lib/common/file_object.hpp"
#include "core_lib/game/library.hpp"

// What the check, the download, the class path and the natives must agree on about a library's file.

namespace brackwood {

/// Whether it is flagged `ignoreMissingURL`.
bool is_made_by_installer(const Json& library_or_artifact);

/// `normalize_library_to_common_struct`, which invents no address for a library that an installer makes.
Json normalized_library(const Json& library);

/// The artifact for one of a normalised library's files. One that an installer makes has the flag for an address.
std::optional<Json> artifact_of(const Json& library, const Json& source, const ArtifactOptions& options = {});

/// What is said of an artifact whose path leaves the libraries folder: its name and that path.
std::string leaving_path_warning(const Json& artifact);

/// Where an artifact is kept, or nothing for a path that leaves the folder.
std::optional<fs::path> confined_artifact_path(const fs::path& libraries_dir, const Json& artifact);

/// The same, but throws `DependencyException` with `leaving_path_warning` for a path that leaves the folder.
fs::path artifact_path(const fs::path& libraries_dir, const Json& artifact);

/// The file at `confined_artifact_path`, with the artifact's address and digests.
std::optional<FileObject> artifact_file(const fs::path& libraries_dir, const Json& artifact);

/// The first of the algorithms for which the file has an expected digest.
std::optional<HashAlgorithm> deciding_algorithm(const FileObject& file, const std::vector<HashAlgorithm>& algorithms = {
                                                                            HashAlgorithm::Sha1, HashAlgorithm::Sha256,
                                                                            HashAlgorithm::Sha512, HashAlgorithm::Md5});

/// Judges an existing file by that digest. Without one a jar must be a ZIP archive, and any other file not empty.
bool is_artifact_intact(const FileObject& file, std::optional<HashAlgorithm> algorithm);

} // namespace brackwood
