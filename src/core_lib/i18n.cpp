#include "core_lib/i18n.hpp"

#include "core_lib/common/json.hpp"

#include <QLibraryInfo>
#include <QRegularExpression>
#include <QTranslator>

namespace brackwood {

namespace {

QHash<QString, QString> read_catalog(const fs::path& path)
{
    QHash<QString, QString> texts;
    try {
        const auto document = read_json_file(path);
        for (const auto& [key, text] : document.items()) {
            if (document.is_object() && text.is_string())
                texts.insert(to_qt(key), to_qt(text.get_ref<const std::string&>()));
        }
    } catch (const std::exception&) {
        return {}; // The source texts are English, so the launcher stays usable.
    }
    return texts;
}

} // namespace

QString fill_placeholders(const QString& text, const TextValues& values)
{
    static const QRegularExpression field(R"(\{\{|\}\}|\{(\w+)\})");
    QString filled;
    qsizetype copied = 0;
    for (const auto& match : field.globalMatch(text)) {
        filled += QStringView(text).sliced(copied, match.capturedStart() - copied);
        copied = match.capturedEnd();
        if (!match.hasCaptured(1))
            filled += match.capturedView().front();
        else if (const auto value = values.find(match.captured(1)); value != values.end())
            filled += value->second.text;
        else
            filled += match.capturedView();
    }
    return filled.append(QStringView(text).sliced(copied));
}

TranslationManager::TranslationManager(fs::path catalog_dir, const std::string& language)
    : catalog_dir(std::move(catalog_dir))
{
    TranslationManager::set_language(language, false);
}

std::string TranslationManager::language() const
{
    return catalog_.load()->language;
}

void TranslationManager::set_language(const std::string& language, bool emit)
{
    const std::string code = is_one_of(language, SUPPORTED_LANGUAGES) ? language : "en";
    const auto catalog = std::make_shared<const Catalog>(Catalog{code, read_catalog(catalog_dir / (code + ".json"))});
    const auto previous = catalog_.exchange(catalog);
    if (emit && *previous != *catalog)
        Q_EMIT language_changed(to_qt(code));
}

QString TranslationManager::translate(const QString& key, const TextValues& values) const
{
    auto text = catalog_.load()->texts.value(key, key);
    if (text == u"<ORIGINAL>")
        text = key;
    return values.empty() ? text : fill_placeholders(text, values);
}

bool load_qt_texts(QTranslator& translator, const std::string& language)
{
    return translator.load("qtbase_" + to_qt(language).replace('-', '_'),
                           QLibraryInfo::path(QLibraryInfo::TranslationsPath));
}

} // namespace brackwood
