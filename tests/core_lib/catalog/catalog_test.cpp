#include "core_lib/common/json.hpp"
#include "core_lib/common/qstring.hpp"
#include "core_lib/qt/theme_package.hpp"
#include "support/expect.hpp"
#include "support/sandbox.hpp"

#include <QRegularExpression>

namespace brackwood {
namespace {

const QString STRING_LITERAL = R"re("((?:[^"\\]|\\.)*)")re";

/// The value of adjacent string literals. The escapes that our texts use are JSON's too.
std::string value_of(const QString& literals)
{
    static const QRegularExpression literal(STRING_LITERAL);
    std::string text;
    for (const auto& match : literal.globalMatch(literals))
        text += display_text(parse_json(to_std(match.captured())));
    return text;
}

/// Every literal that is handed to `tr_text` or `tr_key`, with a file that it stands in, and the names of the built-in
/// themes, which their packages give and the settings show through the catalogue.
std::map<std::string, std::string> source_texts()
{
    const QRegularExpression call(R"(\btr_(?:text|key)\(\s*((?:)" + STRING_LITERAL + R"(\s*)+))");
    const QRegularExpression comment(R"(^\s*//.*$)", QRegularExpression::MultilineOption);
    std::map<std::string, std::string> texts;
    for (const std::string& name : files_under(source_dir() / "src")) {
        const QString code = to_qt(read_file(source_dir() / "src" / name)).remove(comment);
        for (const auto& match : call.globalMatch(code))
            texts.emplace(value_of(match.captured(1)), name);
    }
    for (const auto& theme : fs::directory_iterator(source_dir() / "resources/themes"))
        texts.emplace(read_theme_manifest(theme.path() / "theme.toml"), theme.path().filename().string());
    return texts;
}

std::set<QString> placeholders(const std::string& text)
{
    static const QRegularExpression placeholder(R"(\{\w+\})");
    std::set<QString> names;
    for (const auto& match : placeholder.globalMatch(to_qt(text)))
        names.insert(match.captured());
    return names;
}

Json catalog(const std::string& language)
{
    return read_json_file(source_dir() / "resources/translations" / (language + ".json"));
}

TEST(Catalog, HasTraditionalChineseForEveryTextOfTheProgram)
{
    const Json chinese = catalog("zh-TW");
    const auto texts = source_texts();
    ASSERT_THAT(texts, Not(IsEmpty()));
    for (const auto& [text, file] : texts)
        EXPECT_NE(text_at(chinese, text).value_or(""), "") << file << ": " << dump_json(text);
}

TEST(Catalog, KeepsThePlaceholdersOfEachSourceText)
{
    for (const char* language : {"en", "zh-TW"}) {
        const Json texts = catalog(language);
        for (const auto& [source, translation] : texts.items()) {
            // A key that begins with "$" names a whole text, which the program fills with values of its own.
            if (translation != "<ORIGINAL>" && !source.starts_with('$')) {
                EXPECT_EQ(placeholders(display_text(translation)), placeholders(source)) << language << ": " << source;
            }
        }
    }
}

} // namespace
} // namespace brackwood
