#pragma once

#include "core_lib/common/exception.hpp"
#include "core_lib/i18n.hpp"

#include <QString>

#include <functional>

namespace brackwood {

class App;

/// "NeoForge" for "neoforge"; a name that is no loader's stays as it is.
std::string loader_display_name(const std::string& loader_name);

/// Gives the text in the player's language, with its `{name}` placeholders filled.
using Translate = std::function<QString(const QString& key, const TextValues& values)>;

/// The sentence that the loader, by its display name, does not support the game version.
QString format_unsupported_loader_version(const LoaderUnsupportedSpecificVersion& error, const Translate& translate);

/// The service answered with a list longer than any answer may be, which asking again would not mend.
bool is_refused_for_size(const std::exception_ptr& error);

/// That sentence for a loader that lacks the game version, or for a list refused for its size; the player's message of
/// any other error.
QString describe_loader_error(const std::exception_ptr& error, const App& app);

} // namespace brackwood
