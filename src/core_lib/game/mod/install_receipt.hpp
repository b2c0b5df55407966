#pragma once

#include "core_lib/common/json.hpp"
#include "core_lib/common/text.hpp"

#include <set>

namespace brackwood::forge_like {

/// The "forgeInstall" record: the loader, and the SHA-1 and size of each output by its path under `libraries_dir`.
Json make_install_receipt(const std::string& loader_name, const std::set<fs::path>& outputs,
                          const fs::path& libraries_dir);

/// Whether the libraries that the installer supplies and the outputs of the receipt are in place and undamaged.
/// False means that the version has to be installed again.
bool check_forge_dependencies(const Json& manifest, const fs::path& libraries_dir);

} // namespace brackwood::forge_like
