/*
 * Gives the readers of JSON and TOML input that is too deep, too wide or too large, and checks the
 * error, the memory taken and the files left behind. The first tests call the parsers and the
 * writer directly and try the limits from both sides. The DeepFile tests go through a running
 * launcher instead: they damage its files or the answers of its services, trigger a read, and look
 * for the message in the log, the UI or the exception.
 */
#include "core_lib/common/toml.hpp"
#include "core_lib/game/asset_index.hpp"
#include "core_lib/game/authentication.hpp"
#include "core_lib/game/mod/fabric.hpp"
#include "core_lib/game/mod/install_plan.hpp"
#include "core_lib/game/version_info.hpp"
#include "core_lib/game/version_list.hpp"
#include "core_lib/runtime/mojang.hpp"
#include "manager/accounts/account_manager.hpp"
#include "manager/game/java_manager.hpp"
#include "manager/plugins/plugin_manager.hpp"
#include "pages/gui_app.hpp"
#include "support/deep_documents.hpp"
#include "support/expect.hpp"
#include "support/fake_loaders.hpp"
#include "support/playable_game.hpp"

// Documents nested a million levels deep, or holding far more values or bytes than any real one, for every reader of
// documents: each refuses one as it reads, with the error that any other damage would give, before anything walks it by
// recursion or it takes the memory.

namespace brackwood {
namespace {

constexpr std::size_t MILLION = 1'000'000;

// Each repetition opens an object and an array, so half a million make a million levels. Nothing
// is closed, so a reader that went on to the end would complain of an unfinished text, not of the
// depth.
const std::string DEEP_JSON = repeated(R"({"a":[)", MILLION / 2);

/// One value more than a reader takes: of the shapes that take the most memory for their bytes, the emptiest.
const std::string WIDE_JSON = "[" + repeated("{},", MAX_DOCUMENT_VALUES - 1) + "{}]";
// WIDE_JSON has MAX_DOCUMENT_VALUES empty objects, and the array around them is the one too many.
// The number is spelled out here, so a new limit needs a new text.
constexpr const char* TOO_MANY_VALUES = "more than 1000000 values";

/// Sparse, so that it takes no disk, yet read whole it would take 1.5 GB of memory.
void make_far_too_large(const fs::path& file)
{
    fs::create_directories(file.parent_path());
    // write_file() hands back the path, and resize_file() stretches the file to 1536 << 20 =
    // 1,610,612,736 bytes.
    fs::resize_file(write_file(file, "{"), std::uintmax_t{1536} << 20);
}

/// The report of what `read` throws, causes included.
std::string failure_of(const std::function<void()>& read)
{
    // When nothing is thrown the test fails but goes on, so a loop over several cases still gets
    // to the rest. An exception not derived from std::exception passes through.
    try {
        read();
    } catch (const std::exception&) {
        return error_report(std::current_exception());
    }
    ADD_FAILURE() << "Nothing was thrown.";
    return {};
}

TEST(DeepDocument, EveryKindIsRefusedAsItIsRead)
{
    // Closed and unclosed alike, since the refusal has to come on the way in and not from the
    // missing ends.
    const std::pair<const char*, std::string> json[]{
        {"arrays", repeated("[", MILLION)},
        {"closed arrays", repeated("[", MILLION) + repeated("]", MILLION)},
        {"objects", repeated(R"({"a":)", MILLION)},
        {"objects in arrays", DEEP_JSON},
    };
    for (const auto& [kind, text] : json)
        EXPECT_THAT(error_of<JsonError>([&, &deep = text] { parse_json(deep); }), HasSubstr("nested too deeply"))
            << kind;

    // TOML nests through keys and headers as well as brackets. The last case has 121 parts in its
    // header and 100 levels in its key: neither is too deep alone, so the reader must add them up.
    const std::pair<const char*, std::string> toml[]{
        {"a dotted key", deep_key(MILLION)},
        {"a key of quoted parts", repeated(R"("a".'b'.)", MILLION / 2) + "c = 1"},
        {"a table header", "[" + repeated("a.", MILLION) + "a]"},
        {"a header of an array of tables", "[[" + repeated("a . ", MILLION) + "a]]"},
        {"inline tables", "a = " + repeated("{b = ", MILLION) + "1" + repeated("}", MILLION)},
        {"arrays", "a = " + repeated("[", MILLION)},
        {"arrays over lines", "a = [\n" + repeated("[ # [\n", MILLION)},
        {"dotted keys in inline tables in arrays", "a = " + repeated("[{b.c.d = ", MILLION / 4)},
        {"a header and a key, each short enough", "[" + repeated("a.", 120) + "a]\n" + deep_key(100)},
    };
    for (const auto& [kind, text] : toml)
        EXPECT_THAT(error_of<TomlSyntaxError>([&, &deep = text] { parse_toml(deep); }), HasSubstr("nested too deeply"))
            << kind;
}

TEST(DeepDocument, BothReadersTakeTheSameDepthAndWhatOneReadsTheOtherReadsBack)
{
    // MAX_DOCUMENT_DEPTH levels are read and one more is refused, by either parser. What TOML
    // takes at the limit must also come back through JSON, which would fail if the two counted
    // levels differently.
    const auto deepest = parse_toml(deep_key(MAX_DOCUMENT_DEPTH));
    EXPECT_EQ(parse_json(dump_json(deepest)), deepest);
    EXPECT_THROW(parse_toml(deep_key(MAX_DOCUMENT_DEPTH + 1)), TomlSyntaxError);

    const auto arrays = repeated("[", MAX_DOCUMENT_DEPTH) + repeated("]", MAX_DOCUMENT_DEPTH);
    EXPECT_EQ(parse_json(arrays).dump(), arrays);
    EXPECT_THROW(parse_json("[" + arrays + "]"), JsonError);
}

TEST(DeepDocument, OnlyNestingCountsNotBracketsOrDotsInTextsNumbersAndComments)
{
    const auto long_name = repeated("k", 10 * MILLION);
    // Half of the limit on values, so that the long array can't be what gets the document refused.
    constexpr std::size_t NUMBERS = MAX_TOML_VALUES / 2;
    const auto document = parse_toml("a = \"" + repeated(R"(.[{\")", MILLION) + "\"\n" +     //
                                     "b = '''\n" + repeated("[{'.''", MILLION) + "'''\n" +   //
                                     R"(c = """)" + repeated(R"(["")", MILLION) + R"(""")" + //
                                     "\nd = [" + repeated("1.5, ", NUMBERS) + "] # " +       //
                                     repeated("[{", MILLION) + "\n" + long_name + " = 1\n" + //
                                     "\"" + repeated("q.", MILLION) + "\" = 2\n" +           //
                                     "[e.'f.g'.\"h\"]\ni = [{j.k = 1}, {l = [[]]}]\n");
    // The five characters .[{\" of each repetition are read as four, since \" is an escaped quote.
    EXPECT_EQ(document["a"].get_ref<const std::string&>().size(), 4 * MILLION);
    // A literal text has no escapes, so six characters stay six. The last repetition ends in two
    // quotes right before the closing three; TOML takes those two as text, and drops the line
    // break after the opening quotes.
    EXPECT_EQ(document["b"].get_ref<const std::string&>().size(), 6 * MILLION);
    EXPECT_EQ(document["c"].get_ref<const std::string&>(), repeated(R"(["")", MILLION));
    EXPECT_EQ(document["d"].size(), NUMBERS);
    EXPECT_EQ(document[long_name], 1);
    // The header has three parts, as the dot within 'f.g' belongs to the name.
    EXPECT_EQ(document["e"]["f.g"]["h"]["i"][1]["l"], parse_json("[[]]"));

    EXPECT_EQ(parse_json(R"({")" + long_name + R"(": [1]})")[long_name][0], 1);
}

TEST(WideDocument, ATableOfManyKeysIsReadInTimeLinearInThem)
{
    // Searched for each new key, these would take minutes, and the start of the launcher with them.
    constexpr int KEYS = MAX_TOML_VALUES - 1; // And the table's header.
    std::string text = "[t]\n";
    for (int key = 0; key < KEYS; ++key)
        text += fmt::format("k{} = {}\n", key, key);
    const auto table = parse_toml(text)["t"];
    EXPECT_EQ(table.size(), std::size_t{KEYS});
    EXPECT_EQ(member(table, fmt::format("k{}", KEYS - 1)), KEYS - 1);
}

TEST(WideDocument, ManyTablesThatNoReaderKnowsAreKeptInTimeLinearInThem)
{
    // Gathered table by table over the whole document, these took the start of the launcher for hours.
    constexpr int TABLES = MAX_TOML_VALUES / 3;
    std::string text = "[known]\n";
    for (int table = 0; table < TABLES; ++table)
        text += fmt::format("[t{}]\nk = {}\n", table, table);
    const auto started = std::chrono::steady_clock::now();
    const auto kept = unknown_passages(text, {"known"});
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20));
    ASSERT_EQ(kept.size(), std::size_t{TABLES});
    // The passage is tied to the known table, though TABLES - 1 unknown ones stand in between.
    EXPECT_EQ(kept.back(), (TomlPassage{.name = fmt::format("t{}", TABLES - 1),
                                        .text = fmt::format("[t{0}]\nk = {0}\n", TABLES - 1),
                                        .after = "known"}));
}

TEST(WideDocument, ATomlDocumentOfMoreValuesThanAnyRealOneIsRefusedBeforeItIsBuilt)
{
    // Each within the bytes that a written document may take, and each of the shapes that the parser makes most of.
    const auto lines = [](std::string_view line) {
        // The 64 bytes held back leave room for what goes around the repetitions, such as "x = ["
        // and "0]". A text over the byte limit could be refused for its size, and the count of
        // values would go untested.
        return repeated(line, (MAX_WRITTEN_DOCUMENT_BYTES - 64) / line.size());
    };
    // Counting makes each key or table differ, as TOML refuses a name defined twice. The loop may
    // overshoot by one line, which is shorter than the 64 bytes held back. fmt::runtime() is
    // needed because the pattern is a parameter and no compile-time constant.
    const auto numbered = [](std::string_view line) {
        std::string text;
        for (std::size_t number = 0; text.size() < MAX_WRITTEN_DOCUMENT_BYTES - 64; ++number)
            text += fmt::format(fmt::runtime(line), number);
        return text;
    };
    const std::pair<const char*, std::string> shapes[]{
        {"numbers", "x = [" + lines("0,") + "0]\n"},
        {"empty arrays", "x = [" + lines("[],") + "[]]\n"},
        {"inline tables", "x = [" + lines("{},") + "{}]\n"},
        {"dotted keys", numbered("k{}.a.b.c.d.e.f.g.h = 0\n")},
        {"tables", numbered("[t{}]\n")},
    };
    for (const auto& [shape, text] : shapes) {
        // Made after the text, so that the growth measured is that of the parser.
        const MemoryPeak memory;
        EXPECT_THAT(error_of<TomlSyntaxError>([&, &wide = text] { parse_toml(wide); }), HasSubstr("More than"))
            << shape;
        // Where growth() gives no figure, only the error is checked.
        if (const auto grown = memory.growth())
            EXPECT_LT(*grown, std::int64_t{40} << 20) << shape;
    }
}

TEST(WideDocument, EveryShapeOfMoreValuesThanAReaderTakesIsRefusedAsItIsRead)
{
    // Each member counts twice, for its key and its value, and "last" adds one more member. With
    // 500,000 asked for there are 500,001 members, which make 1,000,002 values before the object
    // itself.
    const auto many_keys = [](std::size_t count) {
        std::string text = "{";
        for (std::size_t key = 0; key < count; ++key)
            text += fmt::format(R"("{}":0,)", key);
        return text + R"("last":0})";
    };
    // One level short of the limit, as the outer array adds the last, so only the count is at
    // fault. The division below rounds down, and the one nest added to it takes the total past the
    // limit.
    const auto nest = repeated("[", MAX_DOCUMENT_DEPTH - 1) + repeated("]", MAX_DOCUMENT_DEPTH - 1) + ",";
    const std::pair<const char*, std::string> shapes[]{
        {"empty objects", WIDE_JSON},
        {"empty arrays", "[" + repeated("[],", MAX_DOCUMENT_VALUES) + "[]]"},
        {"numbers", "[" + repeated("0,", MAX_DOCUMENT_VALUES) + "0]"},
        {"empty texts", "[" + repeated(R"("",)", MAX_DOCUMENT_VALUES) + R"(""])"},
        {"small keys", many_keys(MAX_DOCUMENT_VALUES / 2)},
        {"nesting as deep as allowed", "[" + repeated(nest, MAX_DOCUMENT_VALUES / (MAX_DOCUMENT_DEPTH - 1) + 1) + "0]"},
    };
    for (const auto& [shape, text] : shapes) {
        const MemoryPeak memory;
        EXPECT_THAT(error_of<JsonError>([&, &wide = text] { parse_json(wide); }), HasSubstr(TOO_MANY_VALUES)) << shape;
        if (const auto grown = memory.growth())
            EXPECT_LT(*grown, std::int64_t{200} << 20) << shape;
    }

    // As many as are taken: the document's own array and its numbers, and an object with its keys and values.
    EXPECT_EQ(parse_json("[" + repeated("0,", MAX_DOCUMENT_VALUES - 2) + "0]").size(), MAX_DOCUMENT_VALUES - 1);
    // With the limit of 1,000,000, 499,998 keys and "last" make 499,999 members, so 999,998
    // values, and 999,999 with the object. Another member would add two and go over.
    EXPECT_EQ(parse_json(many_keys(MAX_DOCUMENT_VALUES / 2 - 2)).size(), MAX_DOCUMENT_VALUES / 2 - 1);
}

TEST(WideDocument, WhatIsKeptIsWhatTheReadersTakeBack)
{
    const auto numbers = [](std::size_t count) { return Json(std::vector<int>(count, 0)); };
    // The array itself is a value too.
    EXPECT_EQ(parse_json(dump_stored_json(numbers(MAX_DOCUMENT_VALUES - 1))).size(), MAX_DOCUMENT_VALUES - 1);
    EXPECT_THAT(error_of<JsonError>([&] { dump_stored_json(numbers(MAX_DOCUMENT_VALUES)); }),
                HasSubstr("more than the 1000000 that are read back"));
    // Keys count as the reader counts them.
    auto keys = Json::object();
    // Appending to the container beneath the object skips the search for an equal key, which would
    // make half a million insertions quadratic. The keys are counted up and differ, so no
    // duplicate can come in this way.
    Json::object_t::Container& members = keys.get_ref<Json::object_t&>();
    for (std::size_t key = 0; key < MAX_DOCUMENT_VALUES / 2; ++key)
        members.emplace_back(std::to_string(key), 0);
    // 500,000 members make 1,000,000 values and the object one more. Without the last member it is
    // 999,999, which fits.
    EXPECT_THAT(error_of<JsonError>([&] { dump_stored_json(keys); }), HasSubstr("that are read back"));
    members.pop_back();
    EXPECT_EQ(parse_json(dump_stored_json(keys)).size(), MAX_DOCUMENT_VALUES / 2 - 1);

    // A text of the document's own quotes and brackets, as the file takes it.
    const auto text = [](std::size_t bytes) { return Json(std::string(bytes - 2, 'a')); };
    const TempDir folder;
    // Exactly the byte limit, taken through a real file; the refusal below is of one byte more.
    write_file(folder / "largest.json", dump_stored_json(text(MAX_BYTES_IN_MEMORY)));
    EXPECT_EQ(read_json_file(folder / "largest.json").get_ref<const std::string&>().size(), MAX_BYTES_IN_MEMORY - 2);
    EXPECT_THAT(error_of<JsonError>([&] { dump_stored_json(text(MAX_BYTES_IN_MEMORY + 1)); }),
                HasSubstr("more than the 16 MiB that are read back"));
}

class DeepFile : public testing::Test, protected PlayableGame {};

TEST_F(DeepFile, OfThePlayerIsReportedAndKeptByteForByte)
{
    auto& profiles = app.profile_manager();
    auto& accounts = app.account_manager();
    const auto plugin = write_file(app.plugins_dir() / "deep/plugin.toml", deep_key(100'000));
    write_file(plugin.parent_path() / "main.py", "def setup(context): pass");
    const auto theme = write_file(app.user_themes_dir() / "deep/theme.toml", deep_key(MILLION));
    write_file(theme.parent_path() / "palette.toml", deep_key(MILLION));
    struct Case {
        fs::path file;
        std::string content;
        std::function<void()> read;
        // Looked for in the log, the errors and the warnings together, as the readers report in
        // different ways.
        const char* told;
    };
    const Case cases[]{
        {profiles.path(), DEEP_JSON, [&] { EXPECT_FALSE(profiles.reload()); }, "Unable to load profile file"},
        {accounts.path(), DEEP_JSON, [&] { EXPECT_FALSE(accounts.reload().first); }, "Unable to load account file"},
        {app.work_dir() / "jvms.json", DEEP_JSON, [&] { EXPECT_THAT(JavaManager(app).list_runtimes(), IsEmpty()); },
         "nested too deeply"},
        {plugin, read_file(plugin), [&] { app.plugin_manager().load_plugins(); }, "nested too deeply"},
        {theme, read_file(theme),
         [&] { EXPECT_THAT(app.available_themes(), Not(Contains(testing::Field(&ThemeEntry::id, "deep")))); },
         "nested too deeply"},
    };
    for (const auto& [file, content, read, told] : cases) {
        write_file(file, content);
        app.ui().clear();
        const LogRecorder log;
        read();
        // Messages may be waiting in the event loop; without this turn they could come too late to
        // be seen.
        QCoreApplication::processEvents();
        EXPECT_THAT(log.text() + join(app.ui().errors(), "\n") + join(app.ui().warnings(), "\n"), HasSubstr(told))
            << file;
        // A file that can't be read mustn't be overwritten, or the player would lose what could
        // still be mended by hand.
        EXPECT_TRUE(read_file(file) == content) << file;
    }
}

TEST_F(DeepFile, OfTheGameIsIgnoredOrRefused)
{
    auto& manifests = game().manifest();
    write_file(manifests.version_manifest_path(), DEEP_JSON);
    const LogRecorder log;
    // A damaged cache is no failure for the caller: an answer still comes, and the damage goes to
    // the log.
    EXPECT_TRUE(manifests.get_cached_version_manifest());
    EXPECT_THAT(log.text(), HasSubstr("nested too deeply"));

    const TempDir installer;
    write_file(installer / "install_profile.json", DEEP_JSON);
    write_file(installer / "version.json", "{}");
    EXPECT_THAT(failure_of([&] { forge_like::parse_installer_metadata(installer.path()); }),
                HasSubstr("nested too deeply"));

    write_file(app.game_dir() / "assets/indexes/deep.json", DEEP_JSON);
    EXPECT_THAT(failure_of([&] { read_exist_assets_indexes("deep", app.game_dir() / "assets"); }),
                HasSubstr("nested too deeply"));
}

TEST_F(DeepFile, AnsweredByAServiceFailsOnlyItsRequest)
{
    FakeLoaders loaders{stand_in};
    loaders.publish_build({.game_version = VERSION, .build = "0.1.0"});
    const FakeSignIn sign_in{stand_in, player};
    // Fetched while the services still answer properly, since the "version" request below is given
    // this root.
    const auto root = get_version_manifest();
    const TempDir folder;
    const std::pair<const char*, std::function<void()>> requests[]{
        {"versions", [] { get_version_manifest(); }},
        {"version", [&] { fetch_and_save_version_manifest(folder / "v.json", VERSION, &root); }},
        {"runtimes", [] { fetch_runtime_manifest(); }},
        {"loader", [] { fabric::fetch_fabric_versions(); }},
        {"sign-in", [] { get_device_code("client"); }},
        {"profile", [&] { get_minecraft_profile(player.access_token()); }},
    };
    for (const auto& [body, told] : {std::pair{DEEP_JSON, "nested too deeply"}, {WIDE_JSON, TOO_MANY_VALUES}}) {
        // Just the body is swapped, so the rest of the reply stands as the service made it and the
        // error has to come from reading the body.
        stand_in.disturb("https://", [&body](Reply& reply) { reply.body = body; });
        for (const auto& [name, request] : requests)
            EXPECT_THAT(failure_of(request), HasSubstr(told)) << name;
        stand_in.mend();
    }
    // The "version" request was given a path in this folder, and a refused answer must leave no
    // file there.
    EXPECT_THAT(files_under(folder.path()), IsEmpty());
}

TEST_F(DeepFile, FarTooLargeIsRefusedByItsSizeBeforeItIsRead)
{
    constexpr const char* REFUSED = "bytes that are read of a file";
    auto& profiles = app.profile_manager();
    auto& accounts = app.account_manager();
    auto& manifests = game().manifest();
    write_file(app.plugins_dir() / "large/main.py", "def setup(context): pass");
    const auto theme = app.user_themes_dir() / "large";
    write_file(theme / "palette.toml", "");
    struct Case {
        fs::path file;
        std::function<void()> read;
        const char* told;
        bool is_players = true; ///< Else the launcher's own cache, which a new download replaces.
    };
    const Case cases[]{
        {profiles.path(), [&] { EXPECT_FALSE(profiles.reload()); },
         "Unable to load the profiles: the file takes more than 16 MiB"},
        {accounts.path(), [&] { EXPECT_FALSE(accounts.reload().first); }, "Unable to load account file"},
        {app.work_dir() / "jvms.json", [&] { EXPECT_THAT(JavaManager(app).list_runtimes(), IsEmpty()); }, REFUSED},
        {app.plugins_dir() / "large/plugin.toml", [&] { app.plugin_manager().load_plugins(); }, REFUSED},
        {theme / "theme.toml",
         [&] { EXPECT_THAT(app.available_themes(), Not(Contains(testing::Field(&ThemeEntry::id, "large")))); },
         REFUSED},
        {app.game_dir() / "assets/indexes/large.json",
         [&] {
             // Here the error reaches the caller as an exception, so its text is checked inside
             // read().
             EXPECT_THAT(failure_of([&] { read_exist_assets_indexes("large", app.game_dir() / "assets"); }),
                         HasSubstr(REFUSED));
         },
         ""},
        {manifests.version_manifest_path(), [&] { EXPECT_TRUE(manifests.get_cached_version_manifest()); }, REFUSED,
         false},
    };
    for (const auto& [file, read, told, is_players] : cases) {
        make_far_too_large(file);
        // Taken once the file has its full size, so that a later time can only come from read().
        const auto written = fs::last_write_time(file);
        app.ui().clear();
        const LogRecorder log;
        const MemoryPeak memory;
        read();
        QCoreApplication::processEvents();
        // Read whole, the file would take 1536 MiB, so growth under 100 MiB shows that it was
        // refused before that.
        if (const auto grown = memory.growth())
            EXPECT_LT(*grown, std::int64_t{100} << 20) << file;
        EXPECT_THAT(log.text() + join(app.ui().errors(), "\n") + join(app.ui().warnings(), "\n"), HasSubstr(told))
            << file;
        // Size and write time stand for the content, as comparing it would mean reading the 1.5
        // GB. The cache is left out, since it may be replaced.
        if (is_players) {
            EXPECT_EQ(fs::file_size(file), std::uintmax_t{1536} << 20) << file;
            EXPECT_EQ(fs::last_write_time(file), written) << file;
        }
    }
}

} // namespace
} // namespace brackwood
