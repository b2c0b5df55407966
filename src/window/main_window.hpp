#pragma once

#include "core_lib/platform/platform.hpp"
#include "manager/widget/widget_manager.hpp"
#include "window/tool_bar.hpp"

#include <QMainWindow>

#include <array>
#include <filesystem>
#include <functional>
#include <optional>

class QStackedWidget;

namespace brackwood {

class AccountPage;
class CreateProfilePage;
class GuiApp;
class HomePage;
class LaunchProfilePage;
class ManageProfilePage;
class PluginPages;
class ProgressDialog;
class SettingsPage;
class ReportQueue;
class TestPage;

/// The one main window: a stack of pages, the bar that switches between them, and the GUI side of every message and
/// question that comes through the widget manager.
class LauncherMainWindow : public QMainWindow {
    Q_OBJECT

public:
    /// Takes back what a plugin added. Only its first call does anything.
    using Undo = std::function<void()>;

    /// The values of the setting `page_bar_position`.
    static constexpr std::array<std::pair<std::string_view, Qt::ToolBarArea>, 4> PAGE_BAR_AREAS{{
        {"left", Qt::LeftToolBarArea},
        {"right", Qt::RightToolBarArea},
        {"top", Qt::TopToolBarArea},
        {"bottom", Qt::BottomToolBarArea},
    }};

    explicit LauncherMainWindow(GuiApp& app, QWidget* parent = nullptr);
    ~LauncherMainWindow() override;

    GuiApp& app() const { return app_; }
    /// The newest of the plugins' home pages, else the built-in one.
    QWidget* home_page() const;
    virtual void retranslate_ui();

    /// On macOS, puts an About entry into the application's menu. Other systems get no menu bar.
    void add_mac_os_about_menu(const PlatformInfo& platform = get_platform_info());

    /// Has the pages save their edits, and keeps the last page on record whatever the plugins' clean-ups remove.
    void prepare_to_quit();

    // Navigation.

    /// Throws `ValueError` for a page that is not in the stack.
    virtual void set_current_page(QWidget* page, PageButton* related_button, bool persist = true);
    virtual void bind_page_button(PageButton* button, QWidget* page);
    virtual void apply_page_bar_settings();
    /// Shows the page that the launcher starts on.
    virtual void apply_stacked_page();
    virtual void save_page_bar_position();

    // The receivers of the widget manager's signals.

    virtual void ask_request(const std::shared_ptr<AskForRequest>& request);
    virtual void ask_for_path(const std::shared_ptr<SelectPathRequest>& request);
    virtual void show_and_print_error(const ErrorNotice& notice);
    virtual void enable_widget(const QPointer<QWidget>& widget);
    virtual void disable_widget(const QPointer<QWidget>& widget);
    virtual void show_error(const QString& message);
    virtual void show_warning(const QString& message);
    virtual void show_info(const QString& message);
    virtual void show_plain_error_text(const PlainErrorText& text);

    // For plugins. These, and their undo functions, refuse every thread but the GUI's. The window owns a page from
    // the moment the call succeeds, and deletes it on the undo.

    virtual Undo plugin_add_page(const QString& button_id, const QString& title, QWidget* page, const QIcon& icon = {});
    virtual Undo plugin_replace_homepage(QWidget* page);
    /// A button that the plugin has yet to place and bind.
    virtual PageButton* plugin_add_toolbar_button(const QString& button_id, const QString& text = {},
                                                  const QIcon& icon = {});
    virtual bool plugin_confirm(const QString& title, const QString& message);
    virtual std::optional<QString> plugin_prompt_text(const QString& title, const QString& label,
                                                      const QString& text = {});
    virtual std::optional<std::filesystem::path> plugin_select_file(const QString& title, const QString& directory = {},
                                                                    const QString& file_filter = {});
    virtual std::optional<std::filesystem::path> plugin_select_directory(const QString& title,
                                                                         const QString& directory = {});

    QStackedWidget* const central;
    ToolBar* const toolbar;
    ProgressDialog* const download_dialog;

    HomePage* const built_in_home_page;
    TestPage* test_page = nullptr; ///< In debug mode only, like its button.
    LaunchProfilePage* launch_profile_page = nullptr;
    AccountPage* account_page = nullptr;
    CreateProfilePage* create_profile_page = nullptr;
    ManageProfilePage* manage_profile_page = nullptr;
    SettingsPage* settings_page = nullptr;

    PageButton* home_button = nullptr;
    PageButton* open_test_page = nullptr;
    PageButton* open_create_profile_page = nullptr;
    PageButton* open_launch_profile_page = nullptr;
    PageButton* open_manage_profile_page = nullptr;
    PageButton* open_settings_page = nullptr;
    PageButton* open_account_page = nullptr;

private:
    void bind_event();
    void create_pages();
    void fill_page_bar();
    /// Opens the box of a report now, or once the boxes of the reports before it have closed.
    void show_report(std::function<void()> open_box);

    GuiApp& app_;
    ReportQueue* const reports_;
    std::unique_ptr<PluginPages> plugin_pages_;
    /// The page to start on, while the plugin that adds it has not done so.
    std::optional<QString> pending_page_button_;
    bool quitting_ = false;
};

} // namespace brackwood
