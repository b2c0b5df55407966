#pragma once

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

// All that differs in code between operating systems is in this folder. Elsewhere a platform is a value, so that the
// rules of each can be tested on any.

namespace brackwood {

struct PlatformInfo {
    std::string platform_name; ///< "windows", "darwin" or "linux".
    std::string arch;          ///< In the system's own words and lower case: "amd64", "x86_64", "aarch64", "arm64".
    std::string os_version;

    bool is_windows() const { return platform_name == "windows"; }
    bool is_macos() const { return platform_name == "darwin"; }
    bool is_linux() const { return platform_name == "linux"; }

    /// Between the entries of a class path, and of PATH.
    char path_list_separator() const { return is_windows() ? ';' : ':'; }

    /// In the files that a player may open in an editor.
    const char* line_ending() const { return is_windows() ? "\r\n" : "\n"; }
};

const PlatformInfo& get_platform_info();

/// The first thing that `main` does: narrow strings become UTF-8, and a closed pipe an error instead of a signal.
void prepare_process();

std::optional<std::string> environment_variable(const std::string& name);
std::filesystem::path home_directory();
std::filesystem::path executable_path();

/// Names the calling thread for debuggers.
void name_this_thread(const std::string& name);

// Streams that no child process inherits. Null on failure, with `errno` set.
std::FILE* open_for_reading(const std::filesystem::path& path);
std::FILE* open_for_writing(const std::filesystem::path& path, bool owner_only);

/// Waits until what was flushed is on the disk. False on failure, with `errno` set.
bool sync_to_disk(std::FILE* stream);

/// Takes an advisory lock on the whole file, without waiting. The system lets go of it when the stream is closed or the
/// process ends, however it ends. False when another stream holds it, in this process or another.
bool try_lock_file(std::FILE* stream);

} // namespace brackwood
