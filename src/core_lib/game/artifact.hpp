#pragma once

#include "core_lib/common/file_object.hpp"
#include "core_lib/game/library.hpp"

// What the check, the download, the class path and the natives must agree on about a library's file.

namespace brackwood {

/// `normalize_library_to_common_struct`, which invents no address for a library flagged `ignoreMissingURL`.
Json normalized_library(const Json& library);

/// The artifact for one of a normalised library's files. A flagged library passes its flag on, and gets no address.
std::optional<Json> artifact_of(const Json& library, const Json& source, const ArtifactOptions& options = {});

/// Where an artifact is kept. Throws `DependencyException`, with its name, for a path that leaves the folder.
fs::path artifact_path(const fs::path& libraries_dir, const Json& artifact);

/// The same, with the artifact's address and digests.
FileObject artifact_file(const fs::path& libraries_dir, const Json& artifact);

/// The first of the algorithms for which the file has an expected digest.
std::optional<HashAlgorithm> deciding_algorithm(const FileObject& file, const std::vector<HashAlgorithm>& algorithms);

/// Judges an existing file by that digest. Without one a jar must be a ZIP archive, and any other file not empty.
bool is_artifact_intact(const FileObject& file, std::optional<HashAlgorithm> algorithm);

} // namespace brackwood
