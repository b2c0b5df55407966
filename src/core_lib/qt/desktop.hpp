#pragma once

#include <QString>

#include <filesystem>

namespace brackwood {

/// Shows an existing folder in the file manager. Anything else is refused: the desktop would run a file.
bool open_folder(const std::filesystem::path& folder);

/// Shows an http or https address in the browser. Any other scheme is refused.
bool open_web_address(const QString& address);

} // namespace brackwood
