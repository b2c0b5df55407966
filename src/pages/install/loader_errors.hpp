#pragma once

#include "core_lib/common/exception.hpp"

#include <QString>

namespace brackwood {

class App;

/// "NeoForge" for "neoforge"; a name that is no loader's stays as it is.
std::string loader_display_name(const std::string& loader_name);

QString format_unsupported_loader_version(const LoaderUnsupportedSpecificVersion& error, const App& app);

/// The service answered with a list longer than any answer may be, which asking again would not mend.
bool is_refused_for_size(const std::exception_ptr& error);

/// That sentence for a loader that lacks the game version, or for a list refused for its size; the player's message of
/// any other error.
QString describe_loader_error(const std::exception_ptr& error, const App& app);

} // namespace brackwood
