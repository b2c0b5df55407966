#pragma once

#include "core_lib/game/mod/install_plan.hpp"

#include <map>

// A processor is a Java program of the installer's that makes the patched game out of the vendor's.
// Every failure here is a `LoaderInstallError`.

namespace brackwood::forge_like {

using ProcessorVariables = std::map<std::string, std::string>;

struct ProcessorOptions {
    fs::path java_path;
    fs::path minecraft_jar;
    fs::path minecraft_root;
    ProgressCallback progress_callback;
};

/// The client's side of the install profile's "data", and the variables that every installer may use.
ProcessorVariables build_processor_variables(const LoaderInstallPlan& plan, const fs::path& libraries_dir,
                                             const fs::path& minecraft_jar, const fs::path& minecraft_root);

/// "[coordinate]" gives that library's path and "'text'" the text; in anything else each "{VARIABLE}" is replaced.
std::string resolve_processor_value(const std::string& value, const ProcessorVariables& variables,
                                    const fs::path& libraries_dir);

/// A processor with its values resolved.
struct Processor {
    std::string name;
    std::vector<fs::path> classpath; ///< Its own jar comes first.
    std::vector<std::string> arguments;
    std::map<fs::path, std::string> outputs; ///< The SHA-1 of each file that it declares.
};

/// The client's processors, in order. Refuses an output outside the game directory, the libraries and the workspace.
std::vector<Processor> list_client_processors(const LoaderInstallPlan& plan, const fs::path& libraries_dir,
                                              const ProcessorOptions& options);

/// Runs each that declares no outputs or whose outputs are not valid yet, verifies them, and writes the
/// "forgeInstall" receipt into the plan's version document.
void run_processors(LoaderInstallPlan& plan, const fs::path& libraries_dir, const ProcessorOptions& options);

} // namespace brackwood::forge_like
