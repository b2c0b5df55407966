#pragma once

#include "core_lib/common/exception.hpp"

#include <QString>

namespace brackwood {

class App;

/// "NeoForge" for "neoforge"; a name that is no loader's stays as it is.
std::string loader_display_name(const std::string& loader_name);

QString format_unsupported_loader_version(const LoaderUnsupportedSpecificVersion& error, const App& app);

/// That sentence for a loader that lacks the game version; the player's message of any other error.
QString describe_loader_error(const std::exception_ptr& error, const App& app);

} // namespace brackwood
