#pragma once

#include "core_lib/common/download.hpp"
#include "core_lib/game/maven.hpp"
#include "core_lib/game/version_list.hpp"

// A version document says how one game version is started and what it needs.

namespace brackwood {

struct FetchedManifest {
    std::string bytes; ///< Exactly as received, so that the stored file has the published digest.
    std::optional<std::string> sha1;
};

FetchedManifest fetch_specific_version_manifest(const Json& version_manifest, std::string_view spec_version);

/// Tests the document of `version_id`, or without one a root manifest. Throws `ValueError`.
void validate_version_manifest(const Json& data, const std::optional<std::string>& version_id = {});

/// Replaces `dest` in one step with these bytes, and answers them parsed. Throws `VersionManifestSaveException`, or
/// the file system's own error when the folder of `dest` cannot be created.
Json save_version_manifest(const std::string& manifest, const fs::path& dest,
                           const std::optional<std::string>& sha1 = {});

/// The same for a document, which is stored as one line of ASCII.
Json save_version_manifest(const Json& manifest, const fs::path& dest, const std::optional<std::string>& sha1 = {});

/// Stores the document of `target_version`, or without one the root manifest, which is fetched unless it is given.
Json fetch_and_save_version_manifest(const fs::path& dest, const std::optional<std::string>& target_version = {},
                                     const Json* root_manifest = nullptr);

/// What the versions that name no Java runtime need.
Json default_java_version();

/// What a launch needs of a version document. The references lead into that document.
struct UsefulPart {
    const Json& arguments;
    const Json& asset_index;
    const Json& downloads;
    const Json& java_version;
    const Json& libraries;
    std::string main_class;
    std::optional<std::string> legacy_game_args;

    /// `arguments`, or for an old version its one text.
    Json full_args() const;
};

/// Throws `VersionDataKeyNotFoundException` for the first section that is missing.
UsefulPart find_useful_part_in_specific_version_manifest(const Json& spec_version_manifest,
                                                         const Json* failback_java_version = nullptr);

// The core file is the client jar, or on request the server's.

RemoteFile get_core_file_download_url_and_hash(const Json& version_manifest, bool is_server = false);

struct CoreDownloadOptions {
    bool is_server = false;
    bool raise_for_null_hash = true;
    ProgressCallback progress_callback;
    bool verify_hash = true; ///< When off, a jar that is there is fetched again.
};

FileObject download_core_file(const Json& manifest, const fs::path& destination,
                              const CoreDownloadOptions& options = {});

struct CoreCheckOptions {
    bool is_server = false;
    bool hash_required = true;
    std::string algorithm = "sha1";
};

bool check_core_file_exists_and_verify(const Json& manifest, const fs::path& core_file_path,
                                       const CoreCheckOptions& options = {});

} // namespace brackwood
