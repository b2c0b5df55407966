#pragma once

#include "core_lib/qt/async.hpp"
#include "pages/settings/settings_widgets.hpp"

namespace brackwood {

/// The theme, which is applied the moment it is picked, and the launch page's background.
class AppearanceSubPage : public SettingsSubPage {
public:
    AppearanceSubPage(GuiApp& app, const EditableSettings& current);

    void write_to(EditableSettings& settings) const override;

    QComboBox* const theme_combo;
    QLabel* const background_preview;
    /// The pending path: a copy in the work directory, never the file that the player picked.
    std::string launch_background;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void add_theme_section(const std::string& current_theme);
    void list_themes(const std::string& selected);
    void add_background_section();
    void update_background_preview();
    void choose_launch_background();
    void set_launch_background(std::string path);

    LatestLoad preview_load_{this};
    LatestLoad copy_load_{this};
};

} // namespace brackwood
