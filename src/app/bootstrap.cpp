#include "app/bootstrap.hpp"

#include "app/themed_app.hpp"
#include "core_lib/common/qstring.hpp"
#include "core_lib/qt/messagebox.hpp"
#include "core_lib/qt/theme_package.hpp"
#include "manager/settings/settings_manager.hpp"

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

/// What the player can act on, in the player's words where the system's are the usual ones.
QString why_unusable(std::error_code why, const TranslationManager& i18n)
{
    const struct {
        std::errc code;
        const char* reason;
    } reasons[]{
        {std::errc::permission_denied, tr_key("Brackwood may not write in it.")},
        {std::errc::operation_not_permitted, tr_key("Brackwood may not write in it.")},
        {std::errc::read_only_file_system, tr_key("It is on a disk that can only be read.")},
        {std::errc::no_such_file_or_directory, tr_key("It does not exist.")},
        {std::errc::no_space_on_device, tr_key("The disk is full.")},
    };
    for (const auto& [code, reason] : reasons) {
        if (why == code)
            return i18n.translate(reason);
    }
    return to_qt(why.message());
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
    const auto sheet = apply_theme(folders, settings->get<AppearanceSettings>().theme);
    // The folder is not this launcher's, and may be no one's that can be written, so no copy of a theme's picture is
    // made for the box: a copy in the system's temporary folder would stay there for good once the box is killed. The
    // launcher's own pictures, which need no copy, are shown all the same.
    StylePictures pictures(
        []() -> fs::path { throw ValueError("the launcher is not starting, and copies no picture for its box"); },
        nullptr);
    apply_style_sheet(folders, sheet, pictures);
    const TranslationManager i18n(folders.translations_dir(), settings->get<GeneralSettings>().language);
    QTranslator buttons;
    if (load_qt_texts(buttons, i18n.language()))
        QApplication::installTranslator(&buttons);
    messagebox::warning(nullptr, i18n.translate(title), message(i18n));
}

void tell_folder_unusable(const App& folders, QtArguments& qt, const fs::path& folder, std::error_code why)
{
    tell_before_start(folders, qt, tr_key("Folder Cannot Be Used"), [&](const TranslationManager& i18n) {
        return i18n.translate(tr_key("Brackwood cannot use this folder:\n{path}\n\n{reason}\n\nLet Brackwood write "
                                     "in this folder, or start it with a work directory of your own."),
                              {{"path", folder.string()}, {"reason", why_unusable(why, i18n)}});
    });
}

} // namespace brackwood
