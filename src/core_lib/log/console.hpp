#pragma once

#include "core_lib/log/logger.hpp"

namespace brackwood {

/// A new handler that writes console lines to standard output.
std::shared_ptr<LogHandler> get_colorful_handler();

} // namespace brackwood
