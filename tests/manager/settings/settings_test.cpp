#include "core_lib/common/toml.hpp"
#include "core_lib/common/worker.hpp"
#include "manager/settings/settings_manager.hpp"
#include "support/expect.hpp"
#include "support/sandbox.hpp"

namespace brackwood {
namespace {

using ::testing::AllOf;
using ::testing::ElementsAreArray;
using ::testing::StartsWith;

class Settings : public testing::Test {
protected:
    Settings() { register_launcher_sections(settings); }

    void load(std::string_view text, bool reject_unknown = false)
    {
        write_file(file, text);
        settings.load({}, reject_unknown);
    }

    TempDir folder;
    fs::path file = folder / "data/settings.toml";
    SettingsManager settings{file};
};

TEST_F(Settings, WritesEveryDefaultInDeclaredOrder)
{
    settings.load_defaults();
    EXPECT_EQ(settings.save(), file);

    EXPECT_THAT(files_under(folder.path()), ElementsAre("data/settings.toml"));
    EXPECT_EQ(read_file(file), R"([general]
language = "zh-TW"
compatibility_mode = "none"

[appearance]
theme = "system"
launch_background = ""

[account]
credentials_save_method = "system-keyring"
enable_token_updater = true
token_refresh_interval = 600

[plugins]
enabled = []
is_plugin_warning_shown = false

[page-bar]
focus_at_after_restart = false
last_focused_page = ""
page_bar_position = "left"

[game]
verify_hash_on_download = true
verify_hash_on_launch = true
open_log_view_when_launch = true
action_after_launch = "stay-open"
)");
}

TEST_F(Settings, AwkwardTextsSurviveASave)
{
    const std::string text = "C:\\背景 \"a\" 'b'\n\t\x01\x7f\u00a0\u2028😀.png";
    settings.load_defaults();
    settings.set(AppearanceSettings{.launch_background = text});
    settings.set(PluginSettings{.enabled = {"group:one", text}});
    settings.save();

    settings.load_defaults();
    settings.load();
    EXPECT_EQ(settings.get<AppearanceSettings>().launch_background, text);
    EXPECT_THAT(settings.get<PluginSettings>().enabled, ElementsAre("group:one", text));
}

TEST_F(Settings, NormalisesOrRefusesEachValue)
{
    const std::string uuid = "12345678-1234-5678-9abc-123456789abc";
    const Json refused = Json::binary({});
    const struct {
        std::string section, key, toml;
        Json stored;
    } cases[]{
        {"general", "language", R"("en")", "en"},
        {"general", "language", R"("EN")", refused},
        {"appearance", "theme", R"(" dark.blue ")", "dark.blue"},
        {"appearance", "theme", R"("  ")", refused},
        {"appearance", "theme", R"("a/b")", refused},
        {"appearance", "theme", R"('a\b')", refused},
        {"appearance", "theme", R"("..")", refused},
        {"appearance", "launch_background", "2020-01-01", refused},
        {"account", "custom_client_id", R"(" ")", nullptr},
        {"account", "custom_client_id", R"("{12345678123456789ABC123456789ABC}")", uuid},
        {"account", "custom_client_id", "' urn:uuid:" + uuid + " '", uuid},
        {"account", "custom_client_id", "'" + uuid + "0'", refused},
        {"account", "custom_client_id", "'" + uuid.substr(1) + "g'", refused},
        {"account", "custom_client_id", "7", refused},
        {"account", "token_refresh_interval", "60", 60},
        {"account", "token_refresh_interval", "86400.0", 86400},
        {"account", "token_refresh_interval", R"("120")", 120},
        {"account", "token_refresh_interval", R"("1")", refused},
        {"account", "token_refresh_interval", "59", refused},
        {"account", "token_refresh_interval", "86401", refused},
        {"account", "token_refresh_interval", "4294967896", refused},
        {"account", "token_refresh_interval", "60.5", refused},
        {"account", "token_refresh_interval", "nan", refused},
        {"plugins", "enabled", R"("a:b")", refused},
        {"plugins", "enabled", R"(["a:b", 1])", refused},
        {"game", "verify_hash_on_launch", R"("maybe")", refused},
    };
    for (const auto& [section, key, toml, stored] : cases) {
        const auto text = fmt::format("[{}]\n{} = {}", section, key, toml);
        SCOPED_TRACE(text);
        if (stored.is_binary()) {
            EXPECT_THAT(error_of<ConfigValidationError>([&] { load(text); }), HasSubstr(key));
        } else {
            load(text);
            EXPECT_EQ(settings.get(section)->values[key], stored);
        }
    }
}

TEST_F(Settings, AFailedLoadListsEveryProblemAndChangesNothing)
{
    load("[general]\nlanguage = 'en'");
    try {
        load("game = 3\n[account]\ncustom_client_id = 'abc'\ntoken_refresh_interval = 59");
        FAIL();
    } catch (const ConfigValidationError& error) {
        ASSERT_EQ(error.errors.size(), 2U);
        EXPECT_EQ(error.errors[0].section, "account");
        EXPECT_EQ(error.errors[0].problems.size(), 2U);
        EXPECT_EQ(error.errors[1].section, "game");
    }
    EXPECT_THROW(load("[general"), TomlSyntaxError);
    EXPECT_THROW(load("a = '\xff'"), TomlSyntaxError);
    EXPECT_THAT(error_of<std::system_error>([&] { settings.load(folder.path()); }), HasSubstr("does not exist"));
    EXPECT_EQ(settings.get<GeneralSettings>().language, "en");
    EXPECT_EQ(settings.path(), file);
}

TEST_F(Settings, DropsUnknownKeysWithAWarningAndRefusesUnknownTablesOnlyWhenTold)
{
    const auto* text = "[zeta]\n[alpha]\n[game]\nzeta = 1\nalpha = 2\nverify_hash_on_launch = false";
    EXPECT_EQ(error_of<SettingsError>([&] { load(text, true); }), "unregistered TOML section(s): alpha, zeta");

    testing::internal::CaptureStderr();
    load(text);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "GameSettings: ignored extra fields: ['alpha', 'zeta']\n");
    EXPECT_FALSE(settings.get<GameSettings>().verify_hash_on_launch);
    EXPECT_THAT(read_file(settings.save()), Not(HasSubstr("zeta = 1")));
}

TEST_F(Settings, KeepsTablesThatNoSectionKnowsAsTheyWereAndWhereTheyWere)
{
    const auto tables_of = [](const std::string& text) {
        auto lines = split(text, '\n');
        std::erase_if(lines, [](const std::string& line) { return !line.starts_with('['); });
        return lines;
    };
    const auto then_the_rest = [](std::vector<std::string> first) {
        for (const char* table : {"[appearance]", "[account]", "[plugins]", "[page-bar]", "[game]"})
            first.emplace_back(table);
        return first;
    };
    const struct {
        std::string text;
        std::string kept; ///< As it has to come back.
        std::vector<std::string> tables;
    } cases[]{
        {R"([general]
language = 'en'

# Its own.
[someplugin]
zeta = 1 # last
alpha = 1979-05-27T07:32:00Z
[someplugin.deep]
list = [
  1,
  [2],
]

[game]
)",
         R"(
# Its own.
[someplugin]
zeta = 1 # last
alpha = 1979-05-27T07:32:00Z
[someplugin.deep]
list = [
  1,
  [2],
]

[appearance]
)",
         then_the_rest({"[general]", "[someplugin]", "[someplugin.deep]"})},
        // A long string may hold what looks like a table, and an array of tables lives by its order.
        {R"([general]
[[hooks]]
run = '''
[game]
'''
[game]
verify_hash_on_launch = false
[[hooks]]
run = """
[x]\"""")",
         R"(
[[hooks]]
run = '''
[game]
'''
[[hooks]]
run = """
[x]\""""

[appearance]
)",
         then_the_rest({"[general]", "[[hooks]]", "[game]", "[[hooks]]", R"([x]\"""")"})},
        // What comes before every table stays there.
        {"orphan = 3\nsomeplugin.key = 'v'\n['first one']\nx = 1\n[general]\n",
         "orphan = 3\n\n[someplugin]\nkey = \"v\"\n\n['first one']\nx = 1\n\n[general]\n",
         then_the_rest({"[someplugin]", "['first one']", "[general]"})},
    };
    for (const auto& [text, kept, tables] : cases) {
        SCOPED_TRACE(text);
        load(text);
        settings.update<AppearanceSettings>([](auto& appearance) { appearance.theme = "dark"; });
        const auto saved = read_file(settings.save());

        EXPECT_THAT(saved, HasSubstr(kept));
        EXPECT_THAT(tables_of(saved), ElementsAreArray(tables));
        EXPECT_EQ(settings.get<GameSettings>().verify_hash_on_launch, !contains_text(text, "verify_hash_on_launch"));
        load(saved);
        EXPECT_EQ(settings.get<AppearanceSettings>().theme, "dark");
        EXPECT_EQ(read_file(settings.save()), saved);
    }
}

TEST_F(Settings, AKeptTableGivesWayToTheSectionThatComesToKnowIt)
{
    load("[someplugin]\ncount = 1\n[general]\n");
    const SectionModel own("OwnSettings", {{.name = "count", .kind = FieldKind::Integer, .default_value = 0}});
    settings.register_section("someplugin", own);
    settings.set("someplugin", {{"count", 2}});

    const auto saved = read_file(settings.save());
    EXPECT_THAT(saved, Not(HasSubstr("count = 1")));
    EXPECT_THAT(saved, testing::EndsWith("\n[someplugin]\ncount = 2\n"));
}

TEST_F(Settings, ASectionRegisteredLateHoldsItsStoredTableAndWaitsForALoadWhenRegisteredAgain)
{
    const SectionModel own("OwnSettings", {{.name = "count", .kind = FieldKind::Integer, .default_value = 0}});
    const SectionModel grown("OwnSettings", {{.name = "count", .kind = FieldKind::Integer, .default_value = 0},
                                             {.name = "name", .kind = FieldKind::Text, .default_value = "x"}});
    const SectionModel strict("OwnSettings", {{.name = "count",
                                               .kind = FieldKind::Text,
                                               .default_value = "one",
                                               .choices = std::vector<std::string>{"one"}}});

    load("[general]\n[someplugin]\ncount = 5\n");
    EXPECT_THROW(settings.register_section("someplugin", strict), ConfigValidationError);
    EXPECT_THAT(settings.registered_sections(), Not(Contains("someplugin")));
    settings.register_section("someplugin", own);
    EXPECT_EQ(settings.get("someplugin")->values["count"], 5);

    settings.set("someplugin", {{"count", 6}});
    settings.save();
    // Its values need not pass the new model, which it takes at once, and the file keeps them until it is loaded.
    const auto sections = settings.registered_sections();
    for (const auto* model : {&strict, &grown}) {
        settings.register_section("someplugin", *model, true);
        EXPECT_EQ(&settings.model_of("someplugin"), model);
        EXPECT_EQ(error_of([&] { settings.get("someplugin"); }), "settings have not been loaded for 'someplugin'");
        EXPECT_EQ(error_of([&] { settings.save(); }), "settings section(s) have not been loaded: someplugin");
    }
    EXPECT_EQ(settings.registered_sections(), sections);
    settings.load();
    EXPECT_EQ(settings.get("someplugin")->values, parse_json(R"({"count": 6, "name": "x"})"));
    settings.register_section("someplugin", own, true);
    settings.set("someplugin", {{"count", 7}});
    EXPECT_THAT(read_file(settings.save()), HasSubstr("[someplugin]\ncount = 7\n"));

    // Nothing stored: what a start gives it. Before the settings are loaded: nothing yet.
    load("[general]\n");
    settings.register_section("other", own);
    EXPECT_EQ(settings.get("other")->values["count"], 0);
    SettingsManager fresh(file);
    fresh.register_section("someplugin", own);
    EXPECT_EQ(error_of([&] { fresh.get("someplugin"); }), "settings have not been loaded for 'someplugin'");
    EXPECT_EQ(error_of([&] { fresh.save(); }), "settings section(s) have not been loaded: someplugin");
}

TEST_F(Settings, SetValidatesARecordAndReplacesTheWholeSection)
{
    load("[general]\nlanguage = 'en'");
    const auto before = settings.get("general");

    EXPECT_THROW(settings.set(GeneralSettings{.language = "fr"}), ValidationError);
    EXPECT_EQ(settings.get("general"), before);

    settings.set("general", Json::object());
    EXPECT_EQ(settings.get<GeneralSettings>().language, "zh-TW");
    EXPECT_EQ(before->values["language"], "en");
}

TEST_F(Settings, NeverSavesAgainOncePreventedAndTellsTheForcedDefaultsFromTheRest)
{
    write_file(file, "broken");
    settings.load_defaults(true);
    settings.load_defaults();
    settings.set(AccountSettings{});
    settings.set(GeneralSettings{.language = "en"});
    settings.save();
    EXPECT_EQ(read_file(file), "broken");

    EXPECT_TRUE(settings.holds_forced_defaults("account"));
    EXPECT_FALSE(settings.holds_forced_defaults("general"));
    load("[general]");
    EXPECT_FALSE(settings.holds_forced_defaults("account"));
}

TEST_F(Settings, RefusesToWriteWhatTheNextStartWouldRefuseAndLeavesTheFileAsItWas)
{
    load("[general]\nlanguage = 'en'\n");
    settings.save();
    const auto before = read_file(file);
    const SectionModel own("OwnSettings",
                           {{.name = "names", .kind = FieldKind::TextList, .default_value = Json::array()},
                            {.name = "note", .kind = FieldKind::Text, .default_value = ""}});
    settings.register_section("someplugin", own);
    const struct {
        Json values;
        std::string reason;
    } cases[]{
        {{{"names", std::vector<std::string>(MAX_TOML_VALUES, "x")}}, "More than 100000 values"},
        {{{"note", std::string(MAX_WRITTEN_DOCUMENT_BYTES, 'x')}}, "more than the 4 MiB that a settings file may"},
    };
    for (const auto& [values, reason] : cases) {
        settings.set("someplugin", values);
        EXPECT_THAT(error_of<SettingsError>([&] { settings.save(); }),
                    AllOf(StartsWith("settings section 'someplugin' cannot be saved: "), HasSubstr(reason)))
            << reason;
        EXPECT_EQ(read_file(file), before);
    }

    // A large section that loads again is written, and the player's own settings come back with it.
    settings.set("someplugin", {{"names", std::vector<std::string>(MAX_TOML_VALUES / 2, "x")}});
    settings.save();
    SettingsManager next{file};
    register_launcher_sections(next);
    next.register_section("someplugin", own);
    next.load();
    EXPECT_EQ(next.get<GeneralSettings>().language, "en");
    EXPECT_EQ(next.get("someplugin")->values["names"].size(), MAX_TOML_VALUES / 2);
}

TEST_F(Settings, RegistryRefusesMisuse)
{
    const auto& model = GameSettings::model();
    for (const char* name : {"", "a.b", "game"})
        EXPECT_THROW(settings.register_section(name, model), ModelRegistrationError) << name;
    EXPECT_EQ(error_of<LookupError>([&] { settings.get("nope"); }), "settings section 'nope' is not registered");
    EXPECT_EQ(error_of([] { SettingsManager().save(); }), "no TOML configuration path was provided");

    settings.load_defaults();
    settings.register_section("general", model, true);
    EXPECT_EQ(settings.registered_sections().front(), "general");
    settings.load_defaults();
    EXPECT_EQ(error_of<TypeError>([&] { settings.get<GeneralSettings>(); }),
              "section 'general' contains GameSettings, not GeneralSettings");
}

TEST_F(Settings, ListsChoicesAndValidatesWithoutStoring)
{
    EXPECT_THAT(settings.choices("page-bar", "page_bar_position"), ElementsAre("left", "right", "top", "bottom"));
    const auto refusal = [&](const char* field) { return error_of([&] { settings.choices("game", field); }); };
    EXPECT_EQ(refusal("verify_hash_on_launch"),
              "field game.verify_hash_on_launch is not declared with Literal or Enum");
    EXPECT_EQ(refusal("action_after_launch.x"), "'x' cannot be resolved in field path game.action_after_launch.x");
    EXPECT_EQ(refusal(""), "field path game. does not exist");

    settings.load_defaults();
    const auto pending = parse_json(R"({"general": {"language": "en"}, "extra": {}})");
    EXPECT_EQ(error_of([&] { settings.validate(pending); }), "unregistered settings section(s): extra");
    settings.validate(pending, false);
    EXPECT_THROW(settings.validate(parse_json(R"({"general": {"language": "fr"}})")), ConfigValidationError);
    EXPECT_EQ(settings.get<GeneralSettings>().language, "zh-TW");
}

TEST_F(Settings, AWorkerNeverSeesHalfAChange)
{
    settings.load_defaults();
    const auto reader = start_worker("reader", [this] {
        for (int i = 0; i < 2000; ++i) {
            const auto game = settings.get<GameSettings>();
            ASSERT_EQ(game.verify_hash_on_download, game.verify_hash_on_launch);
        }
    });
    for (bool flag = false; reader.is_running(); flag = !flag)
        settings.set(GameSettings{.verify_hash_on_download = flag, .verify_hash_on_launch = flag});
}

} // namespace
} // namespace brackwood
