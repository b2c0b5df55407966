/*
 * Runs snippets in the application's own Python interpreter and carries values between Python and
 * JSON. The first run, eval or set starts the host, builds one dictionary of globals and executes
 * the prelude in it; later calls share that dictionary. The session's destructor disables the
 * prelude's plugin and empties the globals. write_plugin and PythonTest put plugins on the disk
 * and load them through the plugin manager.
 */
#include "support/python_session.hpp"

#include "manager/plugins/plugin_manager.hpp"
#include "python/python_host.hpp"

namespace brackwood {
namespace {

namespace py = pybind11;

// Needs `app` and `tmp` among the globals before it runs. Its wait_until sends the deferred
// deletions itself, because processEvents leaves them pending.
constexpr const char* PRELUDE = R"(
import contextlib, time, types
from pathlib import Path
from PyQt6.QtCore import QEvent
import manager.plugins

def equal(actual, expected):
    assert actual == expected, f"{actual!r} != {expected!r}"

@contextlib.contextmanager
def raises(kind, text=""):
    caught = types.SimpleNamespace()
    try:
        yield caught
    except kind as error:
        assert text in str(error), f"{text!r} is not in {str(error)!r}"
        caught.value = error
    else:
        raise AssertionError(f"No {kind.__name__} was raised.")

def wait_until(condition):
    deadline = time.monotonic() + 60
    while not condition():
        assert time.monotonic() < deadline, "Timed out."
        app.processEvents()
        app.sendPostedEvents(None, QEvent.Type.DeferredDelete.value)
        time.sleep(0.002)

_plugin = manager.plugins.Plugin("session", "Session", "test", "1.0.0", [], "main.py:setup", tmp)
context = manager.plugins._create_plugin_context(app.plugin_manager, _plugin, tmp)
)";

/// Removes the indentation of the first line from every line.
std::string dedent(std::string_view source)
{
    // The prefix is every blank line and space before the first text, and the indentation is what
    // follows its last line break. For "\n    a\n      b" that is four spaces, and the result is
    // "\na\n  b". The added line break lets the first line match too, and substr(1) takes it off
    // again. Leading blank lines stay, a line indented less is left as it is, and a source of
    // blanks alone is cut at its size.
    const auto text = std::min(source.find_first_not_of(" \n"), source.size());
    const auto indent = source.substr(0, text).substr(source.substr(0, text).rfind('\n') + 1);
    return replace_all('\n' + std::string(source), '\n' + std::string(indent), "\n").substr(1);
}

} // namespace

fs::path write_plugin(const fs::path& plugins_dir, const std::string& id, std::string_view source,
                      std::string_view more_manifest)
{
    write_file(plugins_dir / id / "main.py", dedent(source));
    // The extra text goes last, so it can add top-level keys as well as open tables of its own.
    write_file(plugins_dir / id / "plugin.toml",
               fmt::format("group = 'test'\nid = '{}'\nversion = '1.0.0'\napi_version = '>=0.0.1,<0.1'\n"
                           "entrypoint = 'main.py:setup'\n{}",
                           id, more_manifest));
    return plugins_dir / id;
}

struct PythonSession::State {
    python::Shared globals;

    void execute(std::string_view source, const std::string& origin) const
    {
        // Known to linecache, so that a traceback quotes the line.
        const auto text = python::dump_text(dedent(source));
        // The entry is size, time, lines and name. A time of None keeps linecache from dropping it
        // for want of a file on the disk.
        python::imported("linecache", "cache")[origin.c_str()] =
            py::make_tuple(0, py::none(), text.attr("splitlines")(true), origin);
        python::imported("builtins", "exec")(python::imported("builtins", "compile")(text, origin, "exec"),
                                             globals.get());
    }
};

PythonSession::PythonSession(TestApp& app) : app_(app) {}

PythonSession::~PythonSession()
{
    // A session that ran nothing never started Python, and has nothing to undo.
    if (!state_)
        return;
    // run turns an exception into a test failure, so none leaves the destructor this way.
    run("assert app.plugin_manager.disable_plugin(_plugin)");
    python::with_python([this] {
        // Functions that snippets define refer back to these globals, a cycle that would keep
        // everything in them alive. Clearing breaks it, and the collector takes the cycles that
        // remain.
        state_->globals.get().attr("clear")();
        python::imported("gc", "collect")();
    });
}

PythonSession::State& PythonSession::state()
{
    if (state_)
        return *state_;
    auto& host = python::PythonHost::of(app_);
    host.start();
    python::call_plugin([&] {
        const py::dict globals(py::arg("__name__") = "session", py::arg("app") = host.root(),
                               py::arg("tmp") = python::to_python(folder_.path()));
        auto state = std::make_unique<State>(State{python::Shared(globals)});
        state->execute(PRELUDE, "prelude");
        // Stored only once the prelude has succeeded, so after a failure the next call starts
        // again with fresh globals.
        state_ = std::move(state);
    });
    return *state_;
}

void PythonSession::run(std::string_view source, std::source_location where)
{
    try {
        const auto& session = state();
        python::call_plugin([&] { session.execute(source, fmt::format("snippet at line {}", where.line())); });
    } catch (const std::exception&) {
        // `where` defaults to the caller's position, so the failure points at the snippet in the
        // test.
        ADD_FAILURE_AT(where.file_name(), static_cast<int>(where.line())) << error_report();
    }
}

// Unlike run, this lets an exception from the expression reach the test.
Json PythonSession::eval(std::string_view expression)
{
    const auto& session = state();
    return python::with_python(
        [&] { return python::load_document(python::imported("builtins", "eval")(expression, session.globals.get())); });
}

void PythonSession::set(const std::string& name, const Json& value)
{
    const auto& session = state();
    python::with_python([&] { session.globals.get()[name.c_str()] = python::dump_document(value); });
}

// The plugins shut down while both members still exist. Then the session goes, and the application
// that it refers to goes last.
PythonTest::~PythonTest()
{
    app.plugin_manager().shutdown_plugins();
}

std::shared_ptr<Plugin> PythonTest::find_plugin(const std::string& id) const
{
    const auto plugins = app.plugin_manager().plugins();
    const auto found = std::ranges::find(plugins, id, [](const auto& plugin) { return plugin->id; });
    return found == plugins.end() ? nullptr : *found;
}

std::shared_ptr<Plugin> PythonTest::install_plugin(const std::string& id, std::string_view source)
{
    write_plugin(app.plugins_dir(), id, source);
    app.plugin_manager().load_plugins();
    auto plugin = find_plugin(id);
    // A plugin that was not found fails the test just as one that cannot be enabled does, and the
    // caller may then get null.
    EXPECT_TRUE(plugin && app.plugin_manager().enable_plugin(plugin)) << join(app.ui().errors(), "\n");
    return plugin;
}

} // namespace brackwood
