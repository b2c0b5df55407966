/*
 * Checks when edits on the settings page reach the settings file and what becomes of them when
 * saving fails. A test changes editors and then leaves by the back arrow, the home button or
 * closing the window, since leaving is what saves. The outcome is read from the file, as raw text
 * where layout matters and through saved<T>() where a value is enough. The editors of all sub
 * pages exist at once, so a test may change one whose page is not on show.
 */
#include "manager/accounts/account_manager.hpp"
#include "pages/settings/settings_fixture.hpp"
#include "support/fake_sign_in.hpp"
#include "support/keyring.hpp"

#include <QCheckBox>
#include <QLineEdit>
#include <QSpinBox>

namespace brackwood {
namespace {

using SettingsSaving = SettingsFixture;

TEST_F(SettingsSaving, EveryEditorReachesTheFileOnBackAndNoSooner)
{
    const auto before = settings_file();
    // Only the Game page is opened; the other editors are changed while hidden, and one step back
    // has to save them all.
    open("Game");
    page.game_page->verify_hash_on_download->click();
    page.game_page->open_log_view_when_launch->click();
    select_value(page.game_page->action_after_launch, "minimize");
    page.general_page->reset_to_last_used_page->click();
    select_value(page.general_page->pagebar_position_combo, "right");
    page.account_page->enable_token_updater_checkbox->click();
    // The editor counts in minutes and the file in seconds, so 3 becomes 180.
    page.account_page->token_refresh_interval->setValue(3);
    // Spaces, braces, capitals and missing hyphens are all accepted, and the file gets the usual
    // form in small letters with hyphens.
    QTest::keyClicks(page.account_page->client_id_edit, " {12345678123456789ABC123456789ABC} ");
    EXPECT_EQ(settings_file(), before);

    go_back();
    EXPECT_TRUE(at_main_page());
    EXPECT_THAT(dialogs.shown(), IsEmpty());
    EXPECT_EQ(window.toolBarArea(window.toolbar), Qt::RightToolBarArea);
    EXPECT_THAT(settings_file(), HasSubstr("custom_client_id = \"12345678-1234-5678-9abc-123456789abc\"\n"
                                           "enable_token_updater = false\n"
                                           "token_refresh_interval = 180\n"));
    EXPECT_THAT(settings_file(), HasSubstr("focus_at_after_restart = true\n"
                                           "last_focused_page = \"launcher.pagebutton.settings\"\n"
                                           "page_bar_position = \"right\"\n"));
    EXPECT_THAT(settings_file(), HasSubstr("verify_hash_on_download = false\n"
                                           "verify_hash_on_launch = true\n"
                                           "open_log_view_when_launch = false\n"
                                           "action_after_launch = \"minimize\"\n"));
}

TEST_F(SettingsSaving, LookingAroundSavesNothing)
{
    // With the file gone, any save at all would bring it back, even one that wrote the same values
    // and that a comparison of texts would miss.
    fs::remove(app.root_settings_dir());
    for (const char* card : {"General", "Game", "Appearance", "Account", "About", "Logger"}) {
        open(card);
        go_back();
    }
    EXPECT_FALSE(path_exists(app.root_settings_dir()));
}

TEST_F(SettingsSaving, LeavingSavesOnceShowsTheHintsInOrderAndComesBackInTheNewLanguage)
{
    // The toolbar is moved on the window and not through the editor. The editor has to follow, but
    // the move must not count as an edit still to be saved.
    window.addToolBar(Qt::BottomToolBarArea, window.toolbar);
    ASSERT_TRUE(wait_until([&] { return current_value(page.general_page->pagebar_position_combo) == "bottom"; }));
    EXPECT_FALSE(page.settings_dirty());

    open("General");
    select_value(page.appearance_page->theme_combo, "dark");
    // The theme takes effect as soon as it is chosen, before anything is saved.
    EXPECT_EQ(app.active_theme(), "dark");
    select_value(page.general_page->compatibility_mode_combo, "official-launcher");
    select_value(page.general_page->language_combo, "zh-TW");

    // At the first hint all is saved. A second save, even one set off from under the box, would bring the file back.
    dialogs.drive<QMessageBox>([&](QMessageBox& box) {
        EXPECT_EQ(saved<GeneralSettings>().language, "zh-TW");
        EXPECT_EQ(saved<AppearanceSettings>().theme, "dark");
        EXPECT_EQ(saved<PageBarSettings>().page_bar_position, "bottom");
        fs::remove(app.root_settings_dir());
        // Asking for a save while the hint is open has to be turned down, or the file just removed
        // would be written again.
        EXPECT_FALSE(page.save_pending_settings());
        box.accept();
    });
    window.home_button->click();
    ASSERT_TRUE(wait_until([&] { return dialogs.shown().size() == 3; }));
    // The third hint is already in Chinese, while the first two still come in English.
    EXPECT_THAT(dialogs.messages(), ElementsAre(HasSubstr("theme"), HasSubstr("Compatibility"), HasSubstr("語言")));
    EXPECT_FALSE(path_exists(app.root_settings_dir()));

    window.open_settings_page->click();
    // The label is looked up through the current widget because the change of language has rebuilt
    // the sub pages, so a pointer from before would be stale.
    EXPECT_EQ(page.stack->currentWidget()->findChild<QLabel*>("settingsSubPageTitle")->text(), "一般");
    EXPECT_EQ(window.toolBarArea(window.toolbar), Qt::BottomToolBarArea);
    page.game_page->verify_hash_on_launch->click();
    go_back();
    EXPECT_FALSE(saved<GameSettings>().verify_hash_on_launch) << "The rebuilt editors are connected too.";
}

TEST_F(SettingsSaving, APluginsOwnTableSurvivesAThemeChangeInItsPlace)
{
    auto text = settings_file();
    // The foreign table goes between tables that the launcher writes itself, where a rewrite of
    // the file could move or drop it.
    text.insert(text.find("[appearance]"),
                "# Kept for a plugin that is not loaded.\n[someplugin]\nwords = ['b', 'a']\n\n");
    write_file(app.root_settings_dir(), text);
    app.settings_manager().load();

    open("General");
    select_value(page.appearance_page->theme_combo, "dark");
    go_back();

    EXPECT_EQ(saved<AppearanceSettings>().theme, "dark");
    // The text starts with the closing quote of the value before the table, so this pins the place
    // as well. The comment, the single quotes and the unsorted words have to survive unchanged.
    EXPECT_THAT(settings_file(),
                HasSubstr("\"\n\n# Kept for a plugin that is not loaded.\n[someplugin]\nwords = ['b', 'a']\n"
                          "\n[appearance]\ntheme = \"dark\"\n"));
}

TEST_F(SettingsSaving, ClosingTheWindowSavesAndKeepsWhatOthersChanged)
{
    open("Game");
    page.game_page->verify_hash_on_launch->click();
    // Another part of the program changes a second field of the same settings while the page holds
    // an edit. Closing must write only the edited field, since storing the page's older copy as a
    // whole would undo "close".
    app.configure<GameSettings>([](auto& game) { game.action_after_launch = "close"; });
    window.close();
    EXPECT_FALSE(saved<GameSettings>().verify_hash_on_launch);
    EXPECT_EQ(saved<GameSettings>().action_after_launch, "close");
}

TEST_F(SettingsSaving, ABadClientIdKeepsTheSubPageOpenAndTheFileUnchanged)
{
    const auto before = settings_file();
    open("Account");
    // This edit is valid, yet it must not be saved on its own: one bad field holds back the whole
    // save.
    page.account_page->token_refresh_interval->setValue(3);
    QTest::keyClicks(page.account_page->client_id_edit, "not-a-uuid");
    go_back();

    EXPECT_EQ(dialogs.last().title, "Invalid Client ID");
    EXPECT_EQ(page.stack->currentWidget(), page.account_page);
    // The rejected text is selected, so that typing replaces it.
    EXPECT_EQ(page.account_page->client_id_edit->selectedText(), "not-a-uuid");
    EXPECT_EQ(settings_file(), before);
}

TEST_F(SettingsSaving, AFailedWriteLeavesTheEditsPendingAndTheSettingsAsTheyWere)
{
    fs::remove(app.root_settings_dir());
    // A folder that is not empty now stands where the file belongs, so the write fails.
    fs::create_directories(app.root_settings_dir() / "in the way");
    open("Account");
    select_value(page.account_page->credentials_save_method, "file");
    go_back();
    EXPECT_EQ(dialogs.last().title, "Settings error");
    EXPECT_FALSE(at_main_page());
    // The value in memory goes back too; otherwise the launcher would act on a choice that the
    // file does not have.
    EXPECT_EQ(app.settings_manager().get<AccountSettings>().credentials_save_method, "system-keyring");

    fs::remove_all(app.root_settings_dir());
    write_accounts_file(app.work_dir());
    // Nothing is edited again before this, so the retry lives on the edits left pending by the
    // failed attempt.
    go_back();
    EXPECT_TRUE(at_main_page());
    EXPECT_TRUE(app.account_manager().is_loaded()) << "The retry has still gone through the tokens.";
    EXPECT_EQ(saved<AccountSettings>().credentials_save_method, "file");
}

TEST_F(SettingsSaving, AFailedMoveToTheCredentialStoreRollsBackAndARetryWorks)
{
    const auto player = sign_in(app);
    // A function and not a string, because the file is read again after each attempt.
    const auto accounts_file = [&] { return read_file(app.account_manager().default_account_path()); };
    page.retranslate_ui(); // Signing in chose the file behind the page's back.

    open("Account");
    select_value(page.account_page->credentials_save_method, "system-keyring");
    // An edit that has nothing to do with the tokens goes into the same save, to show at the end
    // that the rollback did not take it along.
    select_value(page.general_page->pagebar_position_combo, "top");
    go_back();
    EXPECT_THAT(dialogs.messages(), Contains("The credential storage method was restored to its previous value."));
    EXPECT_FALSE(at_main_page());
    EXPECT_EQ(current_value(page.account_page->credentials_save_method), "file");
    EXPECT_EQ(saved<AccountSettings>().credentials_save_method, "file");
    // A move that fails halfway must not cost the player the tokens, so both have to be in the
    // file still.
    EXPECT_THAT(accounts_file(), testing::AllOf(HasSubstr(player.access_token()), HasSubstr(player.refresh_token())));

    // From here on there is a credential store that works, and it has to live until its secrets
    // have been read.
    const Keyring keyring;
    // The rollback has set the drop-down back to "file", so the choice must be made again.
    select_value(page.account_page->credentials_save_method, "system-keyring");
    go_back();
    EXPECT_TRUE(at_main_page());
    EXPECT_THAT(keyring.secrets(), UnorderedElementsAre(player.access_token(), player.refresh_token()));
    EXPECT_THAT(accounts_file(), Not(HasSubstr(TOKEN_MARK)));
    EXPECT_EQ(window.toolBarArea(window.toolbar), Qt::TopToolBarArea) << "What the first attempt stored is applied.";
}

} // namespace
} // namespace brackwood
