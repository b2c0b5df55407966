#include "app/bootstrap.hpp"

#include "core_lib/common/qstring.hpp"
#include "core_lib/qt/messagebox.hpp"
#include "manager/settings/settings_manager.hpp"

#include <QTranslator>

namespace brackwood {
namespace {

std::string configured_language(const App& folders)
{
    SettingsManager settings(folders.root_settings_dir());
    register_launcher_sections(settings);
    try {
        settings.load();
    } catch (const std::exception&) {
        settings.load_defaults(true);
    }
    return settings.get<GeneralSettings>().language;
}

} // namespace

void show_error(const std::string& message, QtArguments& qt)
{
    const QApplication bootstrapper(qt.count, qt.words.data());
    QApplication::setApplicationName("Launcher Bootstrapper");
    messagebox::error(nullptr, "Error", to_qt(message));
}

void tell_before_start(const App& folders, QtArguments& qt, const char* title,
                       const std::function<QString(const TranslationManager&)>& message)
{
    const QApplication bootstrapper(qt.count, qt.words.data());
    QApplication::setApplicationName(LAUNCHER_NAME);
    const TranslationManager i18n(folders.translations_dir(), configured_language(folders));
    QTranslator buttons;
    if (load_qt_texts(buttons, i18n.language()))
        QApplication::installTranslator(&buttons);
    messagebox::warning(nullptr, i18n.translate(title), message(i18n));
}

} // namespace brackwood
