#pragma once

#include "core_lib/common/download.hpp"
#include "core_lib/common/json.hpp"

#include <variant>

namespace brackwood {

inline constexpr int RUNTIME_CHECK_MAX_WORKERS = 10;

/// What one entry of a component's manifest becomes on the disk.
struct RuntimeCheckResult {
    bool skip = false; ///< It is in place already.
    bool is_executable = false;
    std::variant<fs::path, FileObject> target_path; ///< A file to download, or the place of a folder or a link.
    bool is_symlink = false;
    std::optional<fs::path> source_path; ///< What a link points to.
};

struct RuntimeLink {
    fs::path destination; ///< The link itself.
    fs::path source;      ///< What it holds, relative to its own folder.
};

/// What is missing or damaged in a runtime's folder.
struct RuntimeFiles {
    std::vector<FileObject> executables;
    std::vector<FileObject> files;
    std::vector<fs::path> dirs;
    std::vector<RuntimeLink> symlinks;
};

struct RuntimeCheckOptions {
    int max_workers = RUNTIME_CHECK_MAX_WORKERS;
    bool no_hash_check = false; ///< A file of the right size counts as in place.
    bool use_raw = true;        ///< When off, the files are those compressed with LZMA, and nothing unpacks them.
};

/// Compares a folder with a component's manifest, and writes nothing. Throws `RuntimeManifestDataException` for an
/// entry that is incomplete or leads out of the folder.
RuntimeFiles collect_runtime_files(const Json& manifest, const fs::path& runtime_dir,
                                   const RuntimeCheckOptions& options = {});

struct RuntimeFinishOptions {
    int max_workers = 6;
    std::optional<fs::path> runtime_dir; ///< When given, no link is made outside it or leads out of it.
};

/// Creates the folders, marks the executables and makes the links.
void post_process_runtime_dir(const std::vector<fs::path>& dirs, const std::vector<fs::path>& executables,
                              const std::vector<RuntimeLink>& symlinks, const RuntimeFinishOptions& options = {});

} // namespace brackwood
