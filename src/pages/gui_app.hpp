#pragma once

#include "core_lib/qt/theme_package.hpp"
#include "manager/app.hpp"
#include "pages/launch/process_log_hooks.hpp"

#include <QIcon>
#include <QPalette>
#include <QPixmap>

#include <functional>

class QToolButton;
class QWidget;

namespace brackwood {

struct ThemeEntry {
    std::string id;
    QString name;
};

/// What a page sees of the application. All that it adds is for the GUI thread.
/// A missing resource never fails: it shows a box and gives a fallback.
class GuiApp : public App {
public:
    using App::App;

    using InstallSheet = std::function<void(const QString& sheet)>;

    /// The active theme's version of a style sheet, else the shipped one, which need not exist.
    virtual fs::path locate_styles_path(const fs::path& relative_path) = 0;

    /// Sets the widget's style sheet from the active theme, now and after every change of theme.
    virtual void apply_qss(const fs::path& qss_relative_path, QWidget* target) = 0;

    /// Hands the style sheet to `install`, once: a picture that it names and that is still being copied shows once it
    /// is there, wherever the sheet is still in force. From then on `owner`, unless it is null, follows the theme.
    virtual void install_qss(const fs::path& qss_relative_path, const InstallSheet& install, QWidget* owner) = 0;

    /// A ".png" is tinted under a light palette unless `no_color_change` is set.
    virtual QIcon get_icon(const fs::path& path, bool no_color_change = false) = 0;

    /// The picture at its own size; `size` is that of the fallback.
    virtual QPixmap get_picture(const fs::path& path, QSize size, const QString& custom_error = {}) = 0;

    /// Sets the icon now and after every change of theme.
    virtual void set_reloadable_toolbutton_icon(QToolButton* button, const fs::path& path,
                                                bool no_color_change = false) = 0;
    virtual void reload_toolbutton_icons() = 0;

    virtual std::vector<ThemeEntry> available_themes() = 0;
    /// The package folders of both themes folders, by id, in the order that the list of themes shows them.
    virtual std::vector<ThemePackage> theme_packages() = 0;
    /// The platform's own palette, taken before any theme was applied.
    virtual QPalette system_palette() const = 0;
    /// The theme in force, which is the system's when the one asked for could not be applied.
    virtual std::string active_theme() const = 0;

    /// An empty id applies the theme of the settings.
    virtual void apply_theme(const std::string& theme = {}) = 0;

    virtual void apply_language(const std::string& language) = 0;

    /// Loads the settings file. A file that cannot be loaded is reported and left alone, and the defaults are used.
    virtual void load_settings() = 0;

    /// Moves the main window's page bar to the side that the settings name.
    virtual void apply_page_bar_settings() = 0;

    ProcessLogHooks& process_log_hooks() { return process_log_hooks_; }

private:
    ProcessLogHooks process_log_hooks_;
};

} // namespace brackwood
