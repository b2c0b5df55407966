#pragma once

#include "support/expect.hpp"
#include "support/test_app.hpp"

#include <source_location>

namespace brackwood {

class Plugin;

/// Writes the plugin "test:<id>" whose entry point is the function `setup` of `source`. Answers its folder.
fs::path write_plugin(const fs::path& plugins_dir, const std::string& id, std::string_view source,
                      std::string_view more_manifest = {});

/// Runs Python in the application's interpreter, as a plugin would. The snippets of one session share their globals:
///
///     app       the application object                  tmp     a folder of the session's own
///     context   the context of an enabled plugin        Path    pathlib's
///     equal(actual, expected)                           with raises(ValueError, "part of its text") as caught: ...
///     wait_until(condition), which runs the event loop
///
/// Open the window before the first snippet if the test needs its services.
class PythonSession {
public:
    explicit PythonSession(TestApp& app);
    ~PythonSession();

    /// The source may be indented. An exception fails the test with its traceback.
    void run(std::string_view source, std::source_location where = std::source_location::current());

    /// The value of an expression, which must be made of JSON's types or paths.
    Json eval(std::string_view expression);

    /// Sets a global. Texts, numbers and documents all convert to `Json`; pass a path as `.string()`.
    void set(const std::string& name, const Json& value);

private:
    struct State;
    State& state();

    TestApp& app_;
    TempDir folder_;
    std::unique_ptr<State> state_;
};

class PythonTest : public ::testing::Test {
protected:
    ~PythonTest() override;

    /// The loaded plugin of that id, or null.
    std::shared_ptr<Plugin> find_plugin(const std::string& id) const;

    /// Writes a plugin, loads all plugins anew and enables it.
    std::shared_ptr<Plugin> install_plugin(const std::string& id, std::string_view source);

    TestApp app;
    PythonSession python{app};
};

} // namespace brackwood
