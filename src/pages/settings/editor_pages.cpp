/*
 * Builds the three sub-pages with editors and reads them back. Each constructor fills its widgets
 * from the settings passed in and connects them to the edited signal, which is how the owning page
 * learns that there is something to save. Nothing is stored here: write_to only copies the present
 * state of the widgets into the struct it is given. For the account page, is_client_id_valid has
 * to be asked before write_to, which does not report a malformed id.
 */
#include "pages/settings/editor_pages.hpp"

#include "pages/gui_app.hpp"
#include "pages/settings/editable_settings.hpp"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QVBoxLayout>

namespace brackwood {
namespace {

constexpr int SECONDS_PER_MINUTE = 60;
constexpr int MINUTES_PER_DAY = 1440;

} // namespace

// The directories are shown for information only. The editors below them belong to two sections,
// general and page_bar, so each combo names the section whose allowed values it offers.
GeneralSubPage::GeneralSubPage(GuiApp& app, const EditableSettings& current)
    : SettingsSubPage(app, app.tr_text("General"))
{
    add_section_title(app.tr_text("Environment Information"));
    add_directory(app.tr_text("Current launcher working directory"), app.work_dir());
    add_directory(app.tr_text("Current program directory"), app.program_dir());
    add_directory(app.tr_text("Current game directory"), app.game_dir());

    add_section_title(app.tr_text("Language"));
    language_combo = add_choice_combo(GeneralSettings::SECTION, "language", LANGUAGE_LABELS, current.general.language);

    add_section_title(app.tr_text("PageBar"));
    reset_to_last_used_page =
        add_check_box(app.tr_text("Reset to last used page"), current.page_bar.focus_at_after_restart);
    content_layout->addSpacing(2);
    add_label(app.tr_text("Position"));
    pagebar_position_combo = add_choice_combo(PageBarSettings::SECTION, "page_bar_position", POSITION_LABELS,
                                              current.page_bar.page_bar_position);
    content_layout->addSpacing(2);

    add_section_title(app.tr_text("Compatibility Mode"));
    compatibility_mode_combo = add_choice_combo(GeneralSettings::SECTION, "compatibility_mode",
                                                COMPATIBILITY_MODE_LABELS, current.general.compatibility_mode);
    content_layout->addSpacing(2);
}

// Assigns field by field, so anything else in these two sections keeps the value that the caller's
// struct came with.
void GeneralSubPage::write_to(EditableSettings& settings) const
{
    settings.general.language = current_value(language_combo);
    settings.general.compatibility_mode = current_value(compatibility_mode_combo);
    settings.page_bar.focus_at_after_restart = reset_to_last_used_page->isChecked();
    settings.page_bar.page_bar_position = current_value(pagebar_position_combo);
}

void GeneralSubPage::add_directory(const QString& label, const fs::path& directory)
{
    add_label(label);
    // Read-only rather than disabled, so that the path can still be selected and copied. It is not
    // connected to the edited signal, as there is nothing in it to save.
    auto* field = new QLineEdit(to_qt(directory.generic_string()));
    field->setReadOnly(true);
    content_layout->addWidget(field);
}

GameSubPage::GameSubPage(GuiApp& app, const EditableSettings& current) : SettingsSubPage(app, app.tr_text("Game"))
{
    const auto& game = current.game;
    add_section_title(app.tr_text("Download"));
    verify_hash_on_download =
        add_check_box(app.tr_text("Verify file hashes when downloading"), game.verify_hash_on_download);

    add_section_title(app.tr_text("Game Launching"));
    verify_hash_on_launch =
        add_check_box(app.tr_text("Verify library hashes before launch"), game.verify_hash_on_launch);
    open_log_view_when_launch =
        add_check_box(app.tr_text("Open game log when launching"), game.open_log_view_when_launch);
    add_label(app.tr_text("After game launch"));
    action_after_launch =
        add_choice_combo(GameSettings::SECTION, "action_after_launch", LAUNCH_ACTION_LABELS, game.action_after_launch);
}

void GameSubPage::write_to(EditableSettings& settings) const
{
    // Replaces the whole section. A field that is added to GameSettings but not named here would
    // be reset to its default by the next save of any edit.
    settings.game = {.verify_hash_on_download = verify_hash_on_download->isChecked(),
                     .verify_hash_on_launch = verify_hash_on_launch->isChecked(),
                     .open_log_view_when_launch = open_log_view_when_launch->isChecked(),
                     .action_after_launch = current_value(action_after_launch)};
}

AccountSubPage::AccountSubPage(GuiApp& app, const EditableSettings& current)
    : SettingsSubPage(app, app.tr_text("Account")), token_refresh_interval(new QSpinBox), client_id_edit(new QLineEdit)
{
    const auto& account = current.account;
    add_section_title(app.tr_text("TokenUpdater"));
    enable_token_updater_checkbox = add_check_box(app.tr_text("Enable token updater"), account.enable_token_updater);
    add_label(app.tr_text("Token refresh check interval"));
    // The range has to come before the value, because a spin box clamps to the range it has at
    // that moment: with the default upper limit of 99, an interval of 120 minutes would turn into
    // 99.
    token_refresh_interval->setRange(1, MINUTES_PER_DAY);
    // The settings hold seconds and the editor shows minutes: 3600 / 60 shows as 60, and write_to
    // turns it back into 60 * 60 = 3600.
    token_refresh_interval->setValue(account.token_refresh_interval / SECONDS_PER_MINUTE);
    token_refresh_interval->setSuffix(" " + app.tr_text("minutes"));
    // Connected after the value is set, so that filling in the stored value does not count as an
    // edit.
    connect(token_refresh_interval, &QSpinBox::valueChanged, this, &SettingsSubPage::edited);
    add_editor(token_refresh_interval);

    add_section_title(app.tr_text("Custom"));
    add_label(app.tr_text("Credentials save method"));
    credentials_save_method = add_choice_combo(AccountSettings::SECTION, "credentials_save_method",
                                               CREDENTIALS_SAVE_METHODS, account.credentials_save_method);
    add_label(app.tr_text("Microsoft OAuth Client ID"));
    client_id_edit->setPlaceholderText("xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx");
    client_id_edit->setText(to_qt(account.custom_client_id.value_or("")));
    // Emitted only for the user's own typing, not for setText.
    connect(client_id_edit, &QLineEdit::textEdited, this, &SettingsSubPage::edited);
    content_layout->addWidget(client_id_edit);
    add_help_text(app.tr_text(
        "The Client ID must belong to an Azure application configured for Microsoft device-code authentication."));
}

bool AccountSubPage::is_client_id_valid() const
{
    // A field with nothing but blanks counts as empty too, since client_id_text trims it first.
    return client_id_text().empty() || parse_uuid(client_id_text());
}

void AccountSubPage::write_to(EditableSettings& settings) const
{
    // Replaces the whole section, as the game page does. The id is stored as parsed, so text that
    // does not parse must have been turned away by is_client_id_valid beforehand.
    settings.account = {.credentials_save_method = current_value(credentials_save_method),
                        .custom_client_id = parse_uuid(client_id_text()),
                        .enable_token_updater = enable_token_updater_checkbox->isChecked(),
                        .token_refresh_interval = token_refresh_interval->value() * SECONDS_PER_MINUTE};
}

std::string AccountSubPage::client_id_text() const
{
    // Trimmed here so that the check and the save see the same text, without blanks picked up when
    // pasting.
    return to_std(client_id_edit->text().trimmed());
}

} // namespace brackwood
