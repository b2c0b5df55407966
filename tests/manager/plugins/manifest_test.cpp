/*
 * Checks how a plugin folder is accepted or refused by its plugin.toml, its entry point and its
 * icon. The fixture writes a small plugin, and each test hands `read` the values that should
 * differ, so that a refusal points to the value under test. Values are raw TOML, which is why
 * strings bring their own single quotes. Refusals are matched by message, accepted manifests by
 * the fields read from them.
 */
#include "manager/plugins/manifest.hpp"

#include "manager/plugins/plugin_manager.hpp"
#include "support/python_session.hpp"

namespace brackwood {
namespace {

class Manifest : public PythonTest {
protected:
    /// Reads a valid manifest after replacing some of its values, given as TOML; an empty one removes the key.
    PluginManifest read(const std::map<std::string, std::string>& changes)
    {
        auto values = changes;
        // `insert` leaves a key alone that is already there, so a changed value wins over its
        // default. A removed key stays in the map with an empty value, which holds the default
        // back, and the loop below writes no line for it.
        values.insert({{"group", "'tools'"},
                       {"id", "'demo'"},
                       {"version", "'01.2.3'"},
                       {"api_version", "'>=0.0.1,<0.1'"},
                       {"entrypoint", "'main.py:setup'"}});
        std::string text;
        for (const auto& [key, value] : values)
            text += value.empty() ? "" : fmt::format("{} = {}\n", key, value);
        write_file(folder / "plugin.toml", text);
        return read_plugin_manifest(folder, app.plugin_manager().host());
    }

    const fs::path folder = write_plugin(app.plugins_dir(), "demo", "def setup(context): pass");
};

TEST_F(Manifest, RefusesAFolderForTheFirstRuleThatItBreaks)
{
    // The first two cases break two rules at once and so fix the order of the checks: a numeric id
    // is reported before a missing group, and an empty group before a missing id.
    const std::vector<std::pair<std::map<std::string, std::string>, std::string>> cases{
        {{{"id", "5"}, {"group", ""}}, "Plugin id must be a string."},
        {{{"group", "''"}, {"id", ""}}, "Plugin missing group id."},
        {{{"id", ""}}, "Plugin id is missing."},
        {{{"version", ""}}, "Plugin version is missing."},
        {{{"version", "'1.2'"}}, "Plugin version is invalid."},
        {{{"version", "'1.2.3-beta'"}}, "Plugin version is invalid."},
        {{{"api_version", ""}}, "Required API version is missing."},
        {{{"api_version", "'0.0.3'"}}, "Plugin support api version range is invalid"},
        {{{"api_version", "'>=0.1'"}}, "Plugin does not support the current API version."},
        {{{"entrypoint", ""}}, "Plugin entrypoint is missing."},
    };
    for (const auto& [changes, message] : cases)
        EXPECT_EQ(error_of<ValueError>([&, &changed = changes] { read(changed); }), message);
}

TEST_F(Manifest, ChecksTheEntryPointWithoutRunningIt)
{
    write_file(folder / "broken.py", "def setup(:");
    // The length is given because a C string would end at the null byte: 18 characters of code, a
    // line break, the #, the written null and the literal's own terminator make 22.
    write_file(folder / "nul.py", std::string("def setup(c): pass\n#\0", 22));
    // None of these counts as the function: one is asynchronous, one is nested in an `if`, and the
    // last is an assignment.
    write_file(folder / "indirect.py", "async def setup(c): pass\nif True:\n    def setup(c): pass\nsetup = print");
    write_file(app.work_dir() / "outside/main.py", "def setup(c): pass");
    // The link itself lies in the plugin folder, so only resolving it shows that its target does
    // not.
    fs::create_directory_symlink(app.work_dir() / "outside", folder / "link");

    const std::vector<std::pair<std::string, std::string>> cases{
        {"setup", R"(Invalid plugin endpoint "setup". At least two parts are required.)"},
        {"..:main.py:setup", R"(Invalid path part "..".)"},
        {"a\\main.py:setup", R"(Invalid path part "a\main.py".)"},
        {"link:main.py:setup", "Path must be inside the plugin directory."},
        {"lib:main.py:setup", fmt::format(R"(Directory "{}" does not exist.)", folder / "lib")},
        {"main:setup", fmt::format(R"(Python file "{}" does not exist.)", folder / "main")},
        {"main.py:2fast", "Entry must be a valid identifier."},
        {"broken.py:setup", R"(Failed to check if function "setup" exists in file)"},
        {"nul.py:setup", R"(Failed to check if function "setup" exists in file)"},
        {"indirect.py:setup", R"(Function "setup" does not exist in file)"},
    };
    for (const auto& [entrypoint, message] : cases)
        EXPECT_THAT(error_of([&, &text = entrypoint] {
                        read({{"entrypoint", "'" + text + "'"}});
                    }),
                    HasSubstr(message));

    // Running this file would raise SystemExit, so a successful read shows that it was parsed and
    // not run. The byte order mark and the non-ASCII name must both be accepted.
    const auto marked = write_file(folder / "src/marked.py", "\xEF\xBB\xBFraise SystemExit\ndef 啟用(c): pass");
    EXPECT_EQ(read({{"entrypoint", "'src:marked.py:啟用'"}}).module_spec->origin, fs::canonical(marked));
}

TEST_F(Manifest, FillsInTheNameAndDescribesTheRange)
{
    const Plugin plugin(read({{"name", "''"}}));
    EXPECT_EQ(plugin.name, "UnnamedPlugin.demo");
    EXPECT_EQ(plugin.get_support_api_range_string(), "lower than 0.1, and not lower than 0.0.1");
    EXPECT_EQ(describe_specifier(read({{"api_version", "' , '"}}).api_version_range), "No version limit");
}

TEST_F(Manifest, AnUnusableIconIsNoFailure)
{
    const auto inside = write_file(folder / "art/Icon.PNG", "");
    write_file(folder / "icon.svg", "");
    fs::create_symlink(write_file(folder / "../outside.png", ""), folder / "link.png");

    EXPECT_EQ(read({{"icon", "'art/Icon.PNG'"}}).icon_path, fs::canonical(inside));
    // The first path names a file inside the folder, yet is refused because it is absolute.
    for (const std::string icon : {inside.c_str(), "../outside.png", "link.png", "icon.svg", "missing.png"})
        EXPECT_EQ(read({{"icon", "'" + icon + "'"}}).icon_path, std::nullopt) << icon;
}

} // namespace
} // namespace brackwood
