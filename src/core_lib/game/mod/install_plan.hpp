#pragma once

#include "core_lib/common/download.hpp"
#include "core_lib/common/json.hpp"
#include "core_lib/common/temporary_folder.hpp"

namespace brackwood::forge_like {

struct InstallerMetadata {
    Json install_profile;
    Json version_manifest;
    std::string minecraft_version;
};

/// One Forge or NeoForge installer, verified, unpacked and read.
struct LoaderInstallPlan {
    std::string loader_name;
    std::string loader_version;
    std::string minecraft_version;
    Json install_profile;
    Json version_manifest; ///< `run_processors` adds the receipt.
    /// Goes with the last copy of the plan, however the installation ends.
    std::shared_ptr<const TemporaryFolder> workspace;

    /// Empty when the document has no text for an "id".
    std::string version_id() const { return text_at(version_manifest, "id").value_or(""); }
    const fs::path& workspace_dir() const;
    fs::path installer_path() const { return workspace_dir() / "installer.jar"; }
    fs::path extracted_dir() const { return workspace_dir() / "extracted"; }
};

/// Where a member that the install profile names, such as "/data/client.lzma", was unpacked. Refuses one that would lie
/// outside the folder.
fs::path installer_member(const fs::path& extracted_dir, std::string_view name);

/// Flags "ignoreMissingURL" on each library of a document whose artifact has an empty address.
void add_missing_url_flag_to_generated_after_install_libraries(Json& manifest);

/// Reads an unpacked installer of either form, and flags the libraries that only it can supply.
InstallerMetadata parse_installer_metadata(const fs::path& extracted_dir);

struct PrepareOptions {
    std::optional<std::string> minecraft_version; ///< An installer for another is refused.
    ProgressCallback progress_callback;
};

/// Downloads an installer into a new workspace under `work_dir`, and checks it against the SHA-1 that its repository
/// publishes before anything is read from it. Throws `LoaderInstallError`, which names the step that failed.
LoaderInstallPlan prepare_installer(const std::string& loader_name, const std::string& loader_version,
                                    const fs::path& work_dir, const PrepareOptions& options = {});

} // namespace brackwood::forge_like
