#pragma once

#include "core_lib/common/temporary_folder.hpp"
#include "core_lib/qt/style_sheet.hpp"
#include "core_lib/qt/theme_package.hpp"
#include "pages/gui_app.hpp"

#include <functional>

namespace brackwood {

/// The style sheet of that name that a theme uses: the package's own, else the shipped one.
fs::path locate_style_sheet(const App& folders, const std::optional<fs::path>& package, const fs::path& relative_path);
/// The sheet as Qt takes it, under the present palette, its pictures from outside replaced by their copies in
/// `pictures`. Throws when it cannot be read or is not UTF-8.
ExpandedSheet read_style_sheet(const App& folders, const fs::path& path, StylePictures& pictures);

/// The application's look: themes, style sheets, icons, pictures and the language.
/// The `QApplication` must exist before it, and the settings and the catalogue before its first use.
class ThemedApp : public GuiApp {
public:
    explicit ThemedApp(Options options);

    std::vector<ThemeEntry> available_themes() override;
    std::vector<ThemePackage> theme_packages() override;
    void apply_theme(const std::string& theme = {}) override;
    QPalette system_palette() const override { return system_palette_; }
    std::string active_theme() const override;

    fs::path locate_styles_path(const fs::path& relative_path) override;
    void apply_qss(const fs::path& qss_relative_path, QWidget* target) override;
    void install_qss(const fs::path& qss_relative_path, const InstallSheet& install, QWidget* owner) override;

    QIcon get_icon(const fs::path& path, bool no_color_change = false) override;
    QPixmap get_picture(const fs::path& path, QSize size, const QString& custom_error = {}) override;
    void set_reloadable_toolbutton_icon(QToolButton* button, const fs::path& path,
                                        bool no_color_change = false) override;
    void reload_toolbutton_icons() override;

    void apply_language(const std::string& language) override;

protected:
    /// Runs last in every `apply_theme`.
    virtual void theme_applied() {}

private:
    std::optional<fs::path> theme_folder(const std::string& theme);
    std::optional<QPalette> package_palette(const std::string& theme);
    void restyle_widgets();
    bool load_image(const fs::path& path, const QString& when_missing, const std::function<void()>& load);
    void report_resource_error(QWidget* parent, const QString& message) const;

    const QPalette system_palette_;
    std::optional<std::string> active_theme_;
    std::optional<TemporaryFolder> style_pictures_folder_; ///< Made when a sheet first names a picture.
    StylePictures style_pictures_;
    bool warned_of_themes_folder_ = false;
};

} // namespace brackwood
