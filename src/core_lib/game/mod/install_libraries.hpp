#pragma once

#include "core_lib/game/mod/install_plan.hpp"

#include <map>

namespace brackwood::forge_like {

/// The file of a Maven coordinate. Throws `LoaderInstallError` when it would lie outside `libraries_dir`.
fs::path library_path(const fs::path& libraries_dir, const std::string& coordinate);

/// A library that an installer names, and its place in the libraries folder.
struct InstallLibrary {
    FileObject file;
    bool downloadable = true;
    std::vector<std::string> checksums; ///< SHA-1s of which any one may match; only the legacy form has them.

    bool has_digest() const { return file.expected_sha1 || !checksums.empty(); }

    /// Whether the file is there and agrees with all that is recorded of it.
    bool is_intact() const;
};

/// The libraries of a version document or an install profile that this system uses. Throws `LoaderInstallError`,
/// with `place` and the position, for a malformed entry and for one that would lie outside `libraries_dir`.
std::vector<InstallLibrary> list_install_libraries(const Json& document, const fs::path& libraries_dir,
                                                   std::string_view place);

/// Those of the plan's version document, then those of its install profile.
std::vector<InstallLibrary> list_install_libraries(const LoaderInstallPlan& plan, const fs::path& libraries_dir);

/// The libraries that the installer carries: for each destination, the unpacked file.
std::map<fs::path, fs::path> find_embedded_artifacts(const LoaderInstallPlan& plan, const fs::path& libraries_dir);

/// Answers the destinations that it wrote: a file that is already identical is left alone.
std::vector<fs::path> copy_embedded_artifacts(const LoaderInstallPlan& plan, const fs::path& libraries_dir);

/// The libraries to download, each once: not those that the installer supplies, nor those that a digest shows to be
/// in place already.
std::vector<FileObject> collect_install_dependencies(const LoaderInstallPlan& plan, const fs::path& libraries_dir);

} // namespace brackwood::forge_like
