#include "python/interpreter.hpp"

#include "core_lib/log/logger.hpp"
#include "python/bridge/log_level.hpp"
#include "python/bridge/module.hpp"

namespace brackwood::python {
namespace {

void check(const PyStatus& status)
{
    if (PyStatus_Exception(status) != 0)
        throw std::runtime_error(
            fmt::format("Unable to start Python: {}", status.err_msg ? status.err_msg : "it exited"));
}

/// Isolated: neither the environment nor the work directory decides what is imported.
void initialize()
{
    PyPreConfig preconfig;
    PyPreConfig_InitIsolatedConfig(&preconfig);
    preconfig.utf8_mode = 1;
    // Python's own arenas would hide its memory from the sanitizers.
    preconfig.allocator = PYMEM_ALLOCATOR_MALLOC;
    check(Py_PreInitialize(&preconfig));

    PyConfig config;
    PyConfig_InitIsolatedConfig(&config);
    const std::unique_ptr<PyConfig, void (*)(PyConfig*)> cleared(&config, PyConfig_Clear);
    // A cached file is matched by its second and its size, so a quick edit and a reload could run the old code.
    config.write_bytecode = 0;
    config.buffered_stdio = 0;
    // Otherwise a SystemExit in a PyQt slot ends the process.
    config.inspect = 1;
    // The launcher answers SIGINT, SIGTERM and SIGHUP itself, by quitting. Python's handlers would only mark the signal
    // for the next time Python runs, which in an idle launcher is never. Its `signal` module takes SIGINT on import
    // too, but only while nothing handles it, and the launcher's handler comes first.
    config.install_signal_handlers = 0;
    check(PyConfig_SetBytesString(&config, &config.program_name, BRACKWOOD_PYTHON_EXECUTABLE));
    check(Py_InitializeFromConfig(&config));
}

void write_log(const std::string& logger, int python_level, std::string level_name, const std::string& message)
{
    Logger(logger).log_as(level_from_python(python_level), custom_level(python_level, std::move(level_name)), message);
}

} // namespace

void start_interpreter(const std::filesystem::path& resources_dir)
{
    if (!is_interpreter_running()) {
        initialize();
        PyEval_SaveThread();
    }

    static bool prepared = false;
    const Lock lock;
    try {
        if (!prepared) {
            imported("sys", "path").attr("insert")(0, dump_text((resources_dir / "python").string()));
            install_importer();
            prepared = true;
        }
        imported("_brackwood.log", "install")(make_callable(make_native(&write_log)),
                                              Logger::is_enabled(LogLevel::Debug));
        // A machine without PyQt6 gets one clear report here.
        py::module_::import("PyQt6.QtWidgets");
        import_all_modules();
    } catch (const py::error_already_set& error) {
        throw std::runtime_error(fmt::format("Unable to start Python: {}", error.what()));
    }
}

bool is_interpreter_running()
{
    return Py_IsInitialized() != 0;
}

bool finish_interpreter()
{
    if (!is_interpreter_running())
        return true;
    const Lock lock;
    guarded([] { with_python([] { imported("atexit", "_run_exitfuncs")(); }); });
    return PyThreadState_Next(PyInterpreterState_ThreadHead(PyInterpreterState_Main())) == nullptr;
}

} // namespace brackwood::python
