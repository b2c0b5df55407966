#include "window/main_window.hpp"

#include "core_lib/qt/async.hpp"
#include "core_lib/qt/hack.hpp"
#include "core_lib/qt/messagebox.hpp"
#include "core_lib/qt/modal.hpp"
#include "core_lib/qt/progress_dialog.hpp"
#include "core_lib/qt/return_key.hpp"
#include "core_lib/qt/widgets.hpp"
#include "manager/settings/settings_manager.hpp"
#include "pages/accounts/account_page.hpp"
#include "pages/create_profile/create_profile_page.hpp"
#include "pages/gui_app.hpp"
#include "pages/launch/launch_page.hpp"
#include "pages/manage_profiles/manage_profile_page.hpp"
#include "pages/settings/settings_page.hpp"
#include "pages/test/test_page.hpp"
#include "window/home_page.hpp"
#include "window/plugin_pages.hpp"
#include "window/question_closer.hpp"
#include "window/report_queue.hpp"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QMenuBar>
#include <QStackedWidget>

namespace brackwood {
namespace {

enum class IconStyle { Themed, FixedColor, Picture };

struct BuiltInButton {
    const char* id;
    const char* name;
    const char* icon;
    IconStyle icon_style;
};

constexpr BuiltInButton HOME{"home", tr_key("Home"), "home.png", IconStyle::Themed};
constexpr BuiltInButton TESTS{"tests", tr_key("Tests"), "debug.png", IconStyle::Themed};
constexpr BuiltInButton CREATE_PROFILE{"create_profile", tr_key("Create Profile"), "add.png", IconStyle::Themed};
constexpr BuiltInButton LAUNCH_PROFILE{"launch_profile", tr_key("Launch Profile"), "profile_default_small.png",
                                       IconStyle::Picture};
constexpr BuiltInButton MANAGE_PROFILES{"manage_profile", tr_key("Manage Profiles"), "profile_edit.png",
                                        IconStyle::FixedColor};
constexpr BuiltInButton SETTINGS{"settings", tr_key("Settings"), "settings.png", IconStyle::Themed};
constexpr BuiltInButton ACCOUNTS{"account", tr_key("Accounts"), "head.png", IconStyle::FixedColor};

/// The English name of a built-in button, from which its text is translated.
constexpr const char* SOURCE_NAME_PROPERTY = "sourceName";

/// A square picture in the shape, and with the margin, of the coloured icons beside it.
QIcon as_tile(const QIcon& picture)
{
    return add_icon_padding(with_round_corners(picture.pixmap(112)), 112, 8);
}

PageButton* create_page_button(LauncherMainWindow& window, QWidget* page, const BuiltInButton& spec)
{
    auto& app = window.app();
    auto* button = window.toolbar->add_button(QString("launcher.pagebutton.") + spec.id);
    button->setProperty(SOURCE_NAME_PROPERTY, spec.name);
    if (spec.icon_style == IconStyle::Themed)
        app.set_reloadable_toolbutton_icon(button, app.icon_dir() / spec.icon);
    else if (const QIcon icon = app.get_icon(app.icon_dir() / spec.icon, true); spec.icon_style == IconStyle::Picture)
        button->setIcon(as_tile(icon));
    else
        button->setIcon(icon);
    window.bind_page_button(button, page);
    return button;
}

/// A plugin may have patched the slot, so it may throw.
template <class Argument>
auto guarded_slot(LauncherMainWindow* window, void (LauncherMainWindow::*slot)(Argument))
{
    return [window, slot](Argument argument) { guarded([&] { (window->*slot)(argument); }); };
}

std::optional<fs::path> chosen_path(const QString& answer)
{
    return answer.isEmpty() ? std::nullopt : std::optional(to_path(answer));
}

} // namespace

LauncherMainWindow::LauncherMainWindow(GuiApp& app, QWidget* parent)
    : QMainWindow(parent), central(new QStackedWidget(this)), toolbar(new ToolBar(this)),
      download_dialog(new ProgressDialog(this)), built_in_home_page(new HomePage(app, central)), app_(app),
      reports_(new ReportQueue(*this)), plugin_pages_(std::make_unique<PluginPages>(*this))
{
    setCentralWidget(central);
    qApp->installEventFilter(new ReturnPressesButtons(this));
    addToolBar(Qt::LeftToolBarArea, toolbar);
    toolbar->setFloatable(false);
    app_.apply_qss("toolbar.qss", toolbar);
    app_.apply_qss("progress_dialog.qss", download_dialog);
    download_dialog->setWindowTitle(app_.tr_text("Downloads"));

    bind_event(); // Before the pages, which may report and ask while they start.
    create_pages();
    fill_page_bar();
    add_mac_os_about_menu();

    LauncherMainWindow::apply_page_bar_settings();
    LauncherMainWindow::apply_stacked_page();
    LauncherMainWindow::retranslate_ui();
    connect(toolbar, &ToolBar::position_changed, this, [this] { guarded([this] { save_page_bar_position(); }); });
    connect(&app_.i18n(), &TranslationManager::language_changed, this,
            [this] { guarded([this] { retranslate_ui(); }); });
}

LauncherMainWindow::~LauncherMainWindow()
{
    plugin_pages_.reset();
    // Left to Qt, the pages would first be hidden, and act on that while this object is already half gone.
    delete central;
}

void LauncherMainWindow::bind_event()
{
    const auto* downloads = &app_.widget_manager().download_signal;
    connect(downloads, &DownloadSignal::started, download_dialog, &ProgressDialog::add_task, Qt::QueuedConnection);
    connect(downloads, &DownloadSignal::progress, download_dialog, &ProgressDialog::update_task, Qt::QueuedConnection);
    connect(downloads, &DownloadSignal::finished, download_dialog, &ProgressDialog::finish_task, Qt::QueuedConnection);
    connect(downloads, &DownloadSignal::failed, download_dialog, &ProgressDialog::fail_task, Qt::QueuedConnection);
    connect(downloads, &DownloadSignal::removed, download_dialog, &ProgressDialog::remove_task, Qt::QueuedConnection);

    const auto receive = [this](auto signal, auto slot, Qt::ConnectionType type = Qt::QueuedConnection) {
        connect(&app_.widget_manager().signal, signal, this, guarded_slot(this, slot), type);
    };
    receive(&WidgetSignal::show_error_message, &LauncherMainWindow::show_error);
    receive(&WidgetSignal::show_warning_message, &LauncherMainWindow::show_warning);
    receive(&WidgetSignal::show_info_message, &LauncherMainWindow::show_info);
    receive(&WidgetSignal::show_plain_error_text, &LauncherMainWindow::show_plain_error_text);
    receive(&WidgetSignal::show_and_print_error_message, &LauncherMainWindow::show_and_print_error);
    receive(&WidgetSignal::enable_widget, &LauncherMainWindow::enable_widget);
    receive(&WidgetSignal::disable_widget, &LauncherMainWindow::disable_widget);
    // An asker on the GUI thread goes on to wait, so its question must be answered inside the emit.
    receive(&WidgetSignal::askyesno, &LauncherMainWindow::ask_request, Qt::AutoConnection);
    receive(&WidgetSignal::ask_for_path, &LauncherMainWindow::ask_for_path, Qt::AutoConnection);
}

/// Each page is made inside the stack that shows it: moving a finished page there would restyle every widget in it
/// once more, which took about 14 ms of the start.
void LauncherMainWindow::create_pages()
{
    if (app_.debug())
        test_page = new TestPage(app_, central);
    launch_profile_page = new LaunchProfilePage(app_, central);
    account_page = new AccountPage(app_, central);
    create_profile_page = new CreateProfilePage(app_, central);
    manage_profile_page = new ManageProfilePage(app_, central);
    settings_page = new SettingsPage(app_, central);

    for (auto* page : std::initializer_list<QWidget*>{built_in_home_page, test_page, account_page, settings_page,
                                                      create_profile_page, manage_profile_page, launch_profile_page}) {
        if (page)
            central->addWidget(page);
    }
}

void LauncherMainWindow::fill_page_bar()
{
    // Plugins find the buttons in the bar's `buttons` in this order, which is not the order on the bar.
    if (test_page) {
        open_test_page = create_page_button(*this, test_page, TESTS);
        open_test_page->setObjectName("open_test_page");
    }
    open_launch_profile_page = create_page_button(*this, launch_profile_page, LAUNCH_PROFILE);
    home_button = create_page_button(*this, built_in_home_page, HOME);
    open_settings_page = create_page_button(*this, settings_page, SETTINGS);
    open_account_page = create_page_button(*this, account_page, ACCOUNTS);
    account_page->set_related_button(open_account_page);
    open_create_profile_page = create_page_button(*this, create_profile_page, CREATE_PROFILE);
    open_manage_profile_page = create_page_button(*this, manage_profile_page, MANAGE_PROFILES);

    // Placing a button moves it to the end of the focus chain, so Tab follows the bar.
    for (auto* button :
         {home_button, open_test_page, open_create_profile_page, open_launch_profile_page, open_manage_profile_page}) {
        if (button)
            toolbar->addWidget(button);
    }
    toolbar->place_spacer();
    toolbar->addSeparator();
    toolbar->addWidget(open_settings_page);
    toolbar->addWidget(open_account_page);
}

QWidget* LauncherMainWindow::home_page() const
{
    return plugin_pages_->home_page();
}

void LauncherMainWindow::retranslate_ui()
{
    built_in_home_page->retranslate_ui();
    for (auto* button : toolbar->buttons()) {
        if (const auto name = button->property(SOURCE_NAME_PROPERTY); name.isValid())
            button->set_title(app_.tr_text(name.toString()));
    }
    toolbar->update_all();
}

void LauncherMainWindow::add_mac_os_about_menu(const PlatformInfo& platform)
{
    if (!platform.is_macos())
        return;
    // Qt moves an entry with this role into the application's menu, and names it there.
    auto* about = menuBar()->addMenu(LAUNCHER_NAME)->addAction(app_.tr_text("About"));
    about->setMenuRole(QAction::AboutRole);
    connect(about, &QAction::triggered, this, [this] {
        settings_page->stack->setCurrentWidget(settings_page->about_page);
        open_settings_page->click();
    });
}

void LauncherMainWindow::prepare_to_quit()
{
    quitting_ = true;
    hide();
}

void LauncherMainWindow::set_current_page(QWidget* page, PageButton* related_button, bool persist)
{
    if (central->indexOf(page) < 0)
        throw ValueError("Page is not registered");

    const auto button_id = to_std(related_button->button_id());
    const QPointer<PageButton> button(related_button);
    central->setCurrentWidget(page);
    if (button) {
        button->setChecked(true);
        button->setFocus();
    }
    if (!persist || quitting_)
        return;

    pending_page_button_.reset();
    guarded([&] {
        app_.settings_manager().update<PageBarSettings>([&](auto& bar) { bar.last_focused_page = button_id; });
        app_.settings_manager().save();
    });
}

void LauncherMainWindow::bind_page_button(PageButton* button, QWidget* page)
{
    button->set_page(page);
    connect(button, &PageButton::clicked, this, [this, button] {
        guarded([&] { set_current_page(button == home_button ? home_page() : button->page(), button); });
    });
}

void LauncherMainWindow::apply_page_bar_settings()
{
    const auto position = app_.settings_manager().get<PageBarSettings>().page_bar_position;
    for (const auto& [name, area] : PAGE_BAR_AREAS) {
        if (name == position)
            addToolBar(area, toolbar);
    }
    toolbar->update_all();
}

void LauncherMainWindow::apply_stacked_page()
{
    const auto bar = app_.settings_manager().get<PageBarSettings>();
    const auto last_page = to_qt(bar.last_focused_page);
    auto* button = bar.focus_at_after_restart ? toolbar->find_button(last_page) : home_button;
    pending_page_button_ = button ? std::nullopt : std::optional(last_page);
    if (button && button != home_button)
        set_current_page(button->page(), button, false);
    else
        set_current_page(home_page(), home_button, false);
}

void LauncherMainWindow::save_page_bar_position()
{
    if (toolbar->isFloating())
        return;
    guarded([this] {
        auto bar = app_.settings_manager().get<PageBarSettings>();
        for (const auto& [name, area] : PAGE_BAR_AREAS) {
            if (area == toolBarArea(toolbar) && name != bar.page_bar_position) {
                bar.page_bar_position = name;
                app_.settings_manager().set(bar);
                settings_page->follow_page_bar();
                app_.settings_manager().save();
            }
        }
    });
}

void LauncherMainWindow::ask_request(const std::shared_ptr<AskForRequest>& request)
{
    QuestionCloser closer(*request);
    if (request->is_given_up())
        return;
    // A text area with nothing in it would look like something that failed to load.
    const bool has_details = request->details && !request->details->trimmed().isEmpty();
    const bool yes = request->use_plain_text && has_details
                         ? messagebox::ask_yes_no_with_plain_text(this, request->title, request->message,
                                                                  request->details.value_or(QString()), closer.watch())
                         : messagebox::ask_yes_no(this, request->title, request->message,
                                                  {.default_button = QMessageBox::Yes, .opened = closer.watch()});
    if (!closer.closed())
        request->answer(yes);
}

void LauncherMainWindow::ask_for_path(const std::shared_ptr<SelectPathRequest>& request)
{
    QuestionCloser closer(*request);
    if (request->is_given_up())
        return;
    Modal<QFileDialog> dialog(this, request->title, QString(), request->filter.value_or(QString()));
    dialog->setFileMode(QFileDialog::ExistingFile);
    closer.watch()(*dialog.get());
    const auto path = dialog.accepted() ? dialog->selectedFiles().value(0) : QString();
    if (!closer.closed())
        request->answer(path);
}

void LauncherMainWindow::show_and_print_error(const ErrorNotice& notice)
{
    if (notice.error)
        App::logger.error("{}", *notice.error);
    show_report(
        [this, title = notice.title.value_or(app_.tr_text("Error")),
         message = notice.message.value_or(app_.tr_text("No content"))] { messagebox::error(this, title, message); });
}

void LauncherMainWindow::show_report(std::function<void()> open_box)
{
    reports_->show(std::move(open_box));
}

void LauncherMainWindow::enable_widget(const QPointer<QWidget>& widget)
{
    if (widget)
        widget->setEnabled(true);
}

void LauncherMainWindow::disable_widget(const QPointer<QWidget>& widget)
{
    if (widget)
        widget->setEnabled(false);
}

void LauncherMainWindow::show_error(const QString& message)
{
    show_report([this, message] { messagebox::error(this, app_.tr_text("Error"), message); });
}

void LauncherMainWindow::show_warning(const QString& message)
{
    show_report([this, message] { messagebox::warning(this, app_.tr_text("Warning"), message); });
}

void LauncherMainWindow::show_info(const QString& message)
{
    show_report([this, message] { messagebox::info(this, app_.tr_text("Info"), message); });
}

void LauncherMainWindow::show_plain_error_text(const PlainErrorText& text)
{
    show_report(
        [this, text] { messagebox::error_with_plain_text(this, app_.tr_text("Error"), text.message, text.content); });
}

LauncherMainWindow::Undo LauncherMainWindow::plugin_add_page(const QString& button_id, const QString& title,
                                                             QWidget* page, const QIcon& icon)
{
    check_plugin_gui_thread();
    auto remove = plugin_pages_->add_page(button_id, title, page, icon);
    if (pending_page_button_ == button_id) {
        set_current_page(page, toolbar->find_button(button_id), false);
        pending_page_button_.reset();
    }
    return remove;
}

LauncherMainWindow::Undo LauncherMainWindow::plugin_replace_homepage(QWidget* page)
{
    check_plugin_gui_thread();
    return plugin_pages_->replace_home_page(page);
}

PageButton* LauncherMainWindow::plugin_add_toolbar_button(const QString& button_id, const QString& text,
                                                          const QIcon& icon)
{
    check_plugin_gui_thread();
    return toolbar->add_button(button_id, text, icon);
}

bool LauncherMainWindow::plugin_confirm(const QString& title, const QString& message)
{
    check_plugin_gui_thread();
    return messagebox::ask_yes_no(this, title, message, {.default_button = QMessageBox::No});
}

std::optional<QString> LauncherMainWindow::plugin_prompt_text(const QString& title, const QString& label,
                                                              const QString& text)
{
    check_plugin_gui_thread();
    bool accepted = false;
    const auto entered = QInputDialog::getText(this, title, label, QLineEdit::Normal, text, &accepted);
    return accepted ? std::optional(entered) : std::nullopt;
}

std::optional<fs::path> LauncherMainWindow::plugin_select_file(const QString& title, const QString& directory,
                                                               const QString& file_filter)
{
    check_plugin_gui_thread();
    return chosen_path(QFileDialog::getOpenFileName(this, title, directory, file_filter));
}

std::optional<fs::path> LauncherMainWindow::plugin_select_directory(const QString& title, const QString& directory)
{
    check_plugin_gui_thread();
    return chosen_path(QFileDialog::getExistingDirectory(this, title, directory));
}

} // namespace brackwood
