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

/// Where an artifact is kept. Throws `DependencyException`, with its name, for a path that leaves the folder.
fs::path artifact_path(const fs::path& libraries_dir, const Json& artifact);

/// The same, with the artifact's address and digests.
FileObject artifact_file(const fs::path& libraries_dir, const Json& artifact);

/// The first of the algorithms for which the file has an expected digest.
std::optional<HashAlgorithm> deciding_algorithm(const FileObject& file, const std::vector<HashAlgorithm>& algorithms = {
                                                                            HashAlgorithm::Sha1, HashAlgorithm::Sha256,
                                                                            HashAlgorithm::Sha512, HashAlgorithm::Md5});

/// Judges an existing file by that digest. Without one a jar must be a ZIP archive, and any other file not empty.
bool is_artifact_intact(const FileObject& file, std::optional<HashAlgorithm> algorithm);

} // namespace brackwood
