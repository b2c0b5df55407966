/*
 * Checks TranslationManager against catalogue files in temporary folders: how a text is looked up
 * and filled in, and when a change is announced.
 */
#include "core_lib/i18n.hpp"

#include "support/expect.hpp"
#include "support/sandbox.hpp"

#include <QSignalSpy>

namespace brackwood {
namespace {

TEST(Translation, FillsPlaceholdersOnceAfterTheLookup)
{
    const TempDir folder;
    write_file(folder / "zh-TW.json", R"({"{a} {b}": "{b}與{a} {{a}} {c} {", "Same {a}": "<ORIGINAL>", "Number": 1})");
    const TranslationManager i18n(folder.path(), "zh-TW");

    // The value of b is itself "{a}" and is not filled again. {c}, which has no value, and the
    // lone brace stay as they are.
    EXPECT_EQ(i18n.translate("{a} {b}", {{"a", 1}, {"b", "{a}"}}), "{a}與1 {a} {c} {");
    EXPECT_EQ(i18n.translate("Same {a}", {{"a", fs::path("x y")}}), "Same x y");
    EXPECT_EQ(i18n.translate("Number"), "Number");
    EXPECT_EQ(i18n.translate("{{untouched}}"), "{{untouched}}");
}

TEST(Translation, AnnouncesOnlyRealChangesAndSurvivesBadCatalogues)
{
    const TempDir folder;
    TranslationManager i18n(folder.path(), "zh-tw");
    EXPECT_EQ(i18n.language(), "en");
    const QSignalSpy changes(&i18n, &TranslationManager::language_changed);

    for (const char* broken : {R"(["zero"])", "{", "{\"0\": \"\xff\"}"}) {
        write_file(folder / "en.json", broken);
        i18n.set_language("en");
        EXPECT_EQ(i18n.translate("0"), "0");
    }
    EXPECT_EQ(changes.size(), 0);

    write_file(folder / "en.json", R"({"0": "zero"})");
    // Setting the same language again counts as a change once its catalogue can be read. The call
    // after it adds no signal.
    i18n.set_language("en");
    i18n.set_language("zh-TW", false);
    EXPECT_EQ(changes.size(), 1);
}

} // namespace
} // namespace brackwood
