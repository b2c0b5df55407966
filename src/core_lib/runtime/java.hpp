#pragma once

#include "core_lib/common/text.hpp"
#include "core_lib/platform/platform.hpp"

namespace brackwood {

struct JavaVersion {
    int major = 0;
    std::string raw; ///< As the runtime reports it: "1.8.0_381", "17.0.8".
};

struct JavaInstallation {
    int major = 0;
    std::string raw;
    fs::path home_dir;
    fs::path executable; ///< With its links resolved.
};

struct JavaSearch {
    std::vector<JavaInstallation> installations; ///< The highest major version first.
    std::vector<fs::path> errors;                ///< The executables that gave no version.
};

const char* java_executable_name(const PlatformInfo& platform = get_platform_info());

/// 8 for "1.8.0_51" and "8u51", 17 for "17.0.8" and "17-ea": for the names of the runtimes that can be installed.
/// Absent when the text starts with no number.
std::optional<int> java_major_version(std::string_view raw_version);

/// Runs the executable with "-version". Throws `JavaRuntimeException`, and `ValueError` for a version whose major part
/// is no plain number, such as "17-ea" or "1.x".
JavaVersion get_java_version(const fs::path& java_executable_path);

/// Probes the Java of PATH and of JAVA_HOME, those in the platform's usual folders and those that the extra glob
/// patterns match, each once.
JavaSearch find_java_installations(const std::vector<std::string>& extra_install_patterns = {});

} // namespace brackwood
