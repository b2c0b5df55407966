/*
 * Runs the settings page: a stack with the column of cards at index 0 and the sub-pages after it.
 * An edit merely sets settings_dirty_. Leaving a sub-page or hiding the page calls
 * save_pending_settings, which checks the client id, lets store_edits write what differs from
 * unedited_, and then has apply_stored_settings bring the running launcher into line with
 * applied_. If the check or the store fails, settings_dirty_ stays set and the next leave tries
 * again. A change of language replaces all the pages, so a page pointer must not be kept across a
 * save.
 */
#include "pages/settings/settings_page.hpp"

#include "core_lib/qt/announced.hpp"
#include "core_lib/qt/async.hpp"
#include "core_lib/qt/messagebox.hpp"
#include "manager/accounts/account_manager.hpp"
#include "manager/settings/settings_manager.hpp"
#include "pages/gui_app.hpp"
#include "pages/plugins/plugins_dialog.hpp"
#include "pages/settings/info_pages.hpp"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QScopedValueRollback>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace brackwood {
namespace {

// Holds untranslated keys; they are translated when the cards are built, so a rebuild picks up the
// new language.
struct Card {
    const char* title;
    const char* description;
};

/// In the order of `sub_pages`.
constexpr std::array<Card, 6> CARDS{{
    {tr_key("General"), tr_key("Language and launcher directories")},
    {tr_key("Game"), tr_key("Game downloading and launching configuration")},
    {tr_key("Appearance"), tr_key("Launcher theme")},
    {tr_key("Account"), tr_key("Microsoft authentication settings")},
    {tr_key("About"), tr_key("Version and project information")},
    {tr_key("Logger"), tr_key("Launcher log")},
}};

/// Brings `applied` up to date, and answers whether it was not.
template <class Value>
bool catch_up(Value& applied, const Value& stored)
{
    // The exchange returns the old value: with 60 applied and 120 stored it compares 60 with 120,
    // answers true and leaves 120 behind, so a second call answers false.
    return std::exchange(applied, stored) != stored;
}

} // namespace

SettingsPage::SettingsPage(GuiApp& app, QWidget* parent)
    : QWidget(parent), stack(new QStackedWidget), app_(app),
      applied_(EditableSettings::stored_in(app.settings_manager()))
{
    setObjectName("settingsPage");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(stack);
    app_.apply_qss("settings.qss", this);
    build_pages();
    connect(&app_.i18n(), &TranslationManager::language_changed, this,
            [this] { guarded([this] { retranslate_ui(); }); });
}

std::array<SettingsSubPage*, 6> SettingsPage::sub_pages() const
{
    return {general_page, game_page, appearance_page, account_page, about_page, log_page};
}

void SettingsPage::build_pages()
{
    // The same snapshot serves as the baseline and fills the editors. If the two came from
    // different reads, store_edits would take the difference for an edit by the player.
    unedited_ = EditableSettings::stored_in(app_.settings_manager());
    main_page = create_main_page();
    general_page = new GeneralSubPage(app_, unedited_);
    game_page = new GameSubPage(app_, unedited_);
    appearance_page = new AppearanceSubPage(app_, unedited_);
    account_page = new AccountSubPage(app_, unedited_);
    about_page = new AboutSubPage(app_);
    log_page = new LogSubPage(app_);

    // The order of insertion is the same at each build, which lets retranslate_ui return to a page
    // by its index.
    stack->addWidget(main_page);
    for (auto* page : sub_pages()) {
        stack->addWidget(page);
        connect(page, &SettingsSubPage::edited, this, [this] { settings_dirty_ = true; });
        connect(page, &SettingsSubPage::back_requested, this, [this] { guarded([this] { go_back(); }); });
    }
}

QWidget* SettingsPage::create_main_page()
{
    auto* column = new QVBoxLayout;
    column->setContentsMargins(24, 20, 24, 24);
    column->setSpacing(12);
    column->addWidget(named_label(app_.tr_text("Settings"), "settingsPageTitle"));
    column->addSpacing(8);
    const auto add_card = [&](const Card& card, auto open) {
        auto* item = new SettingsItem(app_.tr_text(card.title), app_.tr_text(card.description));
        connect(item, &SettingsItem::clicked, this, [open] { guarded(open); });
        column->addWidget(item);
    };
    // The page is looked up at the click. While the cards are being built, the sub-pages of this
    // round do not exist yet, so a pointer captured here would be null or belong to an old page.
    for (std::size_t i = 0; i < CARDS.size(); ++i)
        add_card(CARDS[i], [this, i] { stack->setCurrentWidget(sub_pages()[i]); });
    // Not in CARDS, because it opens a window of its own and has no entry in sub_pages.
    add_card({tr_key("Plugins"), tr_key("Browse installed plugins")}, [this] { open_plugins_dialog(); });
    column->addStretch();

    auto* page = new QWidget;
    page->setObjectName("settingsMainPage");
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroll_area_for(column));
    return page;
}

void SettingsPage::retranslate_ui()
{
    const int shown = stack->currentIndex();
    while (auto* page = stack->widget(0)) {
        // This only takes the page out of the stack without deleting it, so it has to be disposed
        // of separately.
        stack->removeWidget(page);
        page->deleteLater(); // Its own back button may be what led here.
    }
    build_pages();
    stack->setCurrentIndex(shown);
}

void SettingsPage::follow_page_bar()
{
    const auto position = app_.settings_manager().get<PageBarSettings>().page_bar_position;
    // Both copies follow the store: with unedited_ the new position does not look like an edit,
    // and with applied_ the next save does not apply the page bar again.
    unedited_.page_bar.page_bar_position = applied_.page_bar.page_bar_position = position;
    // The combo reports its change through the page's edited signal. Blocking the page keeps
    // settings_dirty_ as it was, while the combo itself still updates.
    const QSignalBlocker no_edit(general_page);
    select_value(general_page->pagebar_position_combo, position);
}

void SettingsPage::open_plugins_dialog()
{
    auto* dialog = new PluginsDialog(app_, app_.plugin_manager(), this);
    // The dialog has this page as its parent, and the flag gives it a window of its own all the
    // same.
    dialog->setWindowFlags(Qt::Window);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    Announced<PluginsDialog>::announce(*dialog);
    dialog->show();
}

void SettingsPage::go_back()
{
    // main_page is read only after the save, which may have rebuilt the pages for a new language.
    // On failure the sub-page stays open with its edits.
    if (save_pending_settings())
        stack->setCurrentWidget(main_page);
}

void SettingsPage::hideEvent(QHideEvent* event)
{
    const auto save = [this] { save_pending_settings(); };
    // On a change of page, the stack first has to finish it, or a box would open over a window without any page.
    // When the window itself goes, there may be no later.
    if (window()->isVisible())
        GuiChannel(this).post(save);
    else
        guarded(save);
    QWidget::hideEvent(event);
}

bool SettingsPage::save_pending_settings(bool show_error)
{
    if (!settings_dirty_)
        return true;
    if (saving_) // The page was hidden while a box of this very save is open.
        return false;
    // Put back on each way out, exceptions included; otherwise one failed save would block all
    // later ones.
    const QScopedValueRollback guard(saving_, true);
    // An invalid id holds up the edits of all the pages, since they are saved together.
    if (!check_client_id(show_error))
        return false;

    try {
        if (!store_edits()) {
            if (show_error) {
                messagebox::error(this, app_.tr_text("Credential migration failed"),
                                  app_.tr_text("The credential storage method was restored to its previous value."));
            }
            // Returns without applying anything. Edits that did get stored are noticed by the next
            // successful save, because applied_ still has the old values.
            return false;
        }
        apply_stored_settings();
        return true;
    } catch (const std::exception& error) {
        if (show_error)
            messagebox::error(this, app_.tr_text("Settings error"), error.what());
        return false;
    }
}

bool SettingsPage::check_client_id(bool show_error)
{
    if (account_page->is_client_id_valid())
        return true;
    if (show_error) {
        messagebox::warning(
            this, app_.tr_text("Invalid Client ID"),
            app_.tr_text("Client ID must be a valid UUID.\n\nExample: 12345678-1234-5678-9abc-123456789abc"));
    }
    // Done even when no box is shown, so that the faulty text is ready to be typed over when the
    // player returns to it.
    account_page->client_id_edit->setFocus();
    account_page->client_id_edit->selectAll();
    return false;
}

/// Answers false when the tokens could not be moved to the newly chosen store; every other edit is then saved.
bool SettingsPage::store_edits()
{
    auto& settings = app_.settings_manager();
    const auto previous_method = settings.get<AccountSettings>().credentials_save_method;
    // Starting from the baseline means that a field which no page writes compares equal and is
    // left alone in the store.
    auto edited = unedited_;
    for (const auto* page : sub_pages())
        page->write_to(edited);
    save_edits(settings, unedited_, edited);
    // Reached only when the save did not throw. After a failure the old baseline stays, and the
    // edits still count as edits at the next attempt.
    unedited_ = edited;

    if (settings.get<AccountSettings>().credentials_save_method == previous_method)
        return true;
    // Stays false if reload throws before the assignment, so that case is treated as a failed move
    // as well.
    bool migrated = false;
    guarded([&] { migrated = app_.account_manager().reload().first; });
    if (!migrated)
        restore_credentials_method(previous_method);
    return migrated;
}

// The editor, the baseline and the store all have to go back. If the editor kept the new method,
// the next save would see a difference and try the move again.
void SettingsPage::restore_credentials_method(const std::string& method)
{
    select_value(account_page->credentials_save_method, method);
    unedited_.account.credentials_save_method = method;
    app_.settings_manager().update<AccountSettings>([&](auto& account) { account.credentials_save_method = method; });
    app_.settings_manager().save();
}

void SettingsPage::apply_stored_settings()
{
    const auto stored = EditableSettings::stored_in(app_.settings_manager());
    const auto hint = [](const QString& text) { messagebox::info(nullptr, "Launcher", text); };

    if (catch_up(applied_.account.token_refresh_interval, stored.account.token_refresh_interval))
        app_.account_manager().set_token_refresh_interval(stored.account.token_refresh_interval);
    if (catch_up(applied_.appearance.theme, stored.appearance.theme))
        hint(app_.tr_text("To make all page apply new theme. Is recommend to restart the launcher after change it."));
    if (catch_up(applied_.page_bar.page_bar_position, stored.page_bar.page_bar_position))
        app_.apply_page_bar_settings();
    if (catch_up(applied_.general.compatibility_mode, stored.general.compatibility_mode))
        hint(app_.tr_text("Compatibility mode changed. Please restart the launcher to apply the changes."));
    // Cleared before the language is applied, because a language change rebuilds the pages, and by
    // then nothing may count as pending. The values used here come from the local copy, not from
    // the widgets.
    settings_dirty_ = false;
    app_.apply_language(stored.general.language);
}

} // namespace brackwood
