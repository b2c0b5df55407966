#pragma once

#include "core_lib/common/qstring.hpp"

#include <QHash>
#include <QObject>

class QTranslator;

#include <array>
#include <atomic>
#include <map>
#include <memory>

namespace brackwood {

inline constexpr std::array<const char*, 2> SUPPORTED_LANGUAGES{"en", "zh-TW"};

/// The value of one `{name}` placeholder: anything that fmt can format.
struct TextValue {
    TextValue(const auto& value) : text(to_qt(fmt::format("{}", value))) {}

    QString text;
};

using TextValues = std::map<QString, TextValue>;

/// Marks a text that is translated later, so that the test of the catalogues finds it.
constexpr const char* tr_key(const char* text)
{
    return text;
}

/// Fills `{name}` in one pass, and reads a doubled brace as one. An unknown name or a lone brace stays as written.
QString fill_placeholders(const QString& text, const TextValues& values);

/// Translates English source texts from the catalogue of the active language.
class TranslationManager : public QObject {
    Q_OBJECT

public:
    explicit TranslationManager(fs::path catalog_dir, const std::string& language = "en");

    std::string language() const;

    /// An unsupported code gives "en", and an unreadable catalogue the source texts.
    virtual void set_language(const std::string& language, bool emit = true);

    /// On any thread. Without values, braces are not interpreted.
    virtual QString translate(const QString& key, const TextValues& values = {}) const;

    fs::path catalog_dir;

Q_SIGNALS:
    void language_changed(const QString& language);

private:
    struct Catalog {
        std::string language;
        QHash<QString, QString> texts;

        bool operator==(const Catalog&) const = default;
    };

    std::atomic<std::shared_ptr<const Catalog>> catalog_;
};

/// Loads Qt's own texts in `language`: those of the standard buttons and the file dialogs. False where Qt has none.
bool load_qt_texts(QTranslator& translator, const std::string& language);

} // namespace brackwood
