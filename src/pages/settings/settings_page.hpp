#pragma once

#include "pages/settings/appearance_page.hpp"
#include "pages/settings/editable_settings.hpp"
#include "pages/settings/editor_pages.hpp"

class QStackedWidget;

namespace brackwood {

/// A column of cards that lead to sub-pages. Edits stay in their widgets until the player leaves a sub-page or the
/// page, and are then saved all at once.
class SettingsPage : public QWidget {
    Q_OBJECT

public:
    explicit SettingsPage(GuiApp& app, QWidget* parent = nullptr);

    GuiApp& app() const { return app_; }
    bool settings_dirty() const { return settings_dirty_; }

    /// Answers false when the edits are still pending. `show_error` governs only the boxes that say why.
    bool save_pending_settings(bool show_error = true);

    /// Shows the stored position of the page bar, after the player has dragged the bar there.
    void follow_page_bar();

    /// Builds every page anew, from the stored settings.
    void retranslate_ui();

    QStackedWidget* const stack;
    QWidget* main_page = nullptr;
    GeneralSubPage* general_page = nullptr;
    GameSubPage* game_page = nullptr;
    AppearanceSubPage* appearance_page = nullptr;
    AccountSubPage* account_page = nullptr;
    SettingsSubPage* about_page = nullptr;
    SettingsSubPage* log_page = nullptr;

protected:
    void hideEvent(QHideEvent* event) override;

private:
    std::array<SettingsSubPage*, 6> sub_pages() const;
    void build_pages();
    QWidget* create_main_page();
    void open_plugins_dialog();
    void go_back();

    bool check_client_id(bool show_error);
    bool store_edits();
    void restore_credentials_method(const std::string& method);
    void apply_stored_settings();

    GuiApp& app_;
    /// What the editors held when they last agreed with the settings.
    EditableSettings unedited_;
    /// What the running launcher has acted on. It lags behind the settings after a save that failed half-way.
    EditableSettings applied_;
    bool settings_dirty_ = false;
    bool saving_ = false;
};

} // namespace brackwood
