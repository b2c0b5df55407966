#pragma once

#include <filesystem>

namespace brackwood::python {

/// Starts the system's Python, once for the process, with the launcher's packages from `resources_dir`. The calling
/// thread does not hold the interpreter lock afterwards.
void start_interpreter(const std::filesystem::path& resources_dir);

bool is_interpreter_running();

/// Runs the plugins' exit handlers, and answers whether every thread of theirs has ended. The interpreter is never
/// finalised: PyQt's objects and the plugins' threads would not survive that.
bool finish_interpreter();

} // namespace brackwood::python
