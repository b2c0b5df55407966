#include "app/bootstrap.hpp"

#include "app/themed_app.hpp"
#include "core_lib/common/qstring.hpp"
#include "core_lib/qt/messagebox.hpp"
#include "core_lib/qt/theme_package.hpp"
#include "manager/settings/settings_manager.hpp"

#include <QDir>
#include <QTemporaryDir>
#include <QTranslator>

namespace brackwood {
namespace {

/// Read without writing anything, since another launcher may own the settings.
std::unique_ptr<SettingsManager> read_settings(const App& folders)
{
    auto settings = std::make_unique<SettingsManager>(folders.root_settings_dir());
    register_launcher_sections(*settings);
    try {
        settings->load();
    } catch (const std::exception&) {
        settings->load_defaults(true);
    }
    return settings;
}

/// The player's theme and palette, so that the box looks as the launcher's own boxes do. Answers its style sheet.
fs::path apply_theme(const App& folders, const std::string& theme)
{
    const auto packages = find_theme_packages({folders.built_in_themes_dir(), folders.user_themes_dir()});
    std::optional<fs::path> package;
    if (const auto found = std::ranges::find(packages, theme, &ThemePackage::id); found != packages.end()) {
        try {
            QApplication::setPalette(read_theme(found->folder).palette);
            package = found->folder;
        } catch (const std::exception& error) {
            fmt::print(stderr, "Unable to apply theme {}; using the system theme: {}\n", found->folder, error.what());
        }
    }
    return locate_style_sheet(folders, package, "main.qss");
}

void apply_style_sheet(const App& folders, const fs::path& sheet, StylePictures& pictures)
{
    try {
        qApp->setStyleSheet(read_style_sheet(folders, sheet, pictures).text);
    } catch (const std::exception& error) {
        fmt::print(stderr, "Unable to apply QSS stylesheet {}: {}\n", sheet, error.what());
    }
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
    const auto settings = read_settings(folders);
    // The copies of the theme's pictures go to the system's temporary folder: the work directory may be another
    // launcher's, and its records of files being made are not this process's to keep.
    const QTemporaryDir pictures_folder(QDir::tempPath() + "/brackwood-style-pictures-XXXXXX");
    const auto sheet = apply_theme(folders, settings->get<AppearanceSettings>().theme);
    StylePictures pictures(
        [&pictures_folder] {
            if (!pictures_folder.isValid())
                throw std::runtime_error("no temporary folder can be made for the copies of the theme's pictures");
            return to_path(pictures_folder.path());
        },
        // While the box is open, once what the sheet names is there.
        read_sheets_again);
    apply_style_sheet(folders, sheet, pictures);
    const TranslationManager i18n(folders.translations_dir(), settings->get<GeneralSettings>().language);
    QTranslator buttons;
    if (load_qt_texts(buttons, i18n.language()))
        QApplication::installTranslator(&buttons);
    messagebox::warning(nullptr, i18n.translate(title), message(i18n));
}

} // namespace brackwood
