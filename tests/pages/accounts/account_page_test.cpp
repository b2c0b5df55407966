#include "pages/accounts/account_page.hpp"

#include "core_lib/common/qstring.hpp"
#include "core_lib/game/authentication.hpp"
#include "manager/accounts/account_manager.hpp"
#include "pages/accounts/account_widget.hpp"
#include "pages/accounts/login_dialog.hpp"
#include "support/dialog_driver.hpp"
#include "support/expect.hpp"
#include "support/fake_sign_in.hpp"
#include "support/keyring.hpp"
#include "support/test_app.hpp"

#include <QClipboard>
#include <QSignalSpy>
#include <QTest>

namespace brackwood {
namespace {

class AccountsPage : public testing::Test {
protected:
    void open()
    {
        page.emplace(app);
        page->set_related_button(&bar_button);
        page->show();
    }

    /// With the tokens in the file, and the first account current.
    void open_with(const std::vector<Account>& accounts)
    {
        app.configure<AccountSettings>([](auto& settings) { settings.credentials_save_method = "file"; });
        write_accounts_file(app.work_dir(), accounts);
        open();
    }

    AccountWidget* row(int index) const
    {
        return qobject_cast<AccountWidget*>(page->account_list->itemWidget(page->account_list->item(index)));
    }

    std::vector<std::string> rows() const
    {
        std::vector<std::string> texts;
        for (int index = 0; index < page->account_list->count(); ++index) {
            const auto* shown = row(index);
            texts.push_back(to_std(shown ? shown->account_name->text() + ": " + shown->status_label->text()
                                         : page->account_list->item(index)->text()));
        }
        return texts;
    }

    void choose(int index, const std::string& entry)
    {
        dialogs.press(entry);
        Q_EMIT row(index)->customContextMenuRequested({});
        ASSERT_TRUE(wait_until([&] { return dialogs.unused_answers() == 0; }));
    }

    LoginDialog& wait_for_code()
    {
        page->add_account_button->click();
        EXPECT_TRUE(wait_until([&] { return page->login_dialog()->code() == FakeSignIn::USER_CODE; }));
        return *page->login_dialog();
    }

    void wait_for_the_end()
    {
        ASSERT_TRUE(wait_until([&] { return page->add_account_button->isEnabled(); }));
    }

    static QRgb colour_of(const QPixmap& head) { return head.toImage().pixel(16, 16); }
    QRgb bar_colour() const { return colour_of(bar_button.icon().pixmap(32, 32)); }

    const FakePlayer rowan;
    const FakePlayer blair{.name = "Blair", .id = "b"};
    StandIn server;
    FakeSignIn services{server, rowan};
    TestApp app;
    DialogDriver dialogs;
    QToolButton bar_button;
    std::optional<AccountPage> page;
};

TEST_F(AccountsPage, SignsInWithADeviceCodeAndKeepsTheTokensInTheKeyringAlone)
{
    const Keyring keyring;
    const LogRecorder log;
    open();
    EXPECT_THAT(rows(), ElementsAre("No accounts yet. Use Add Account to sign in."));
    const QSignalSpy authenticated(&*page, &AccountPage::account_authenticated);

    const QPointer dialog = &wait_for_code();
    EXPECT_FALSE(page->add_account_button->isEnabled());
    EXPECT_THAT(dialogs.opened_urls(), ElementsAre(QUrl(FakeSignIn::VERIFICATION_URI)));
    ASSERT_TRUE(wait_until([&] { return server.count(MICROSOFT_TOKEN_URL) >= 2; }));
    EXPECT_EQ(dialog->progress_label->text(), "Waiting for browser authentication... ");

    const auto slowed_down = std::chrono::steady_clock::now();
    services.answer_polls({"slow_down"});
    services.approve();
    wait_for_the_end();
    EXPECT_GE(std::chrono::steady_clock::now() - slowed_down, 5s);

    EXPECT_THAT(rows(), ElementsAre("Rowan: Current"));
    ASSERT_TRUE(wait_until([&] { return !dialog && bar_colour() == FakeSignIn::HEAD_COLOUR; }));
    EXPECT_EQ(colour_of(row(0)->head_icon_label->pixmap()), FakeSignIn::HEAD_COLOUR);
    EXPECT_EQ(authenticated.size(), 1);
    EXPECT_EQ(app.account_manager().get_launch_account()->xuid, rowan.xuid);

    EXPECT_THAT(keyring.secrets(), UnorderedElementsAre(rowan.access_token(), rowan.refresh_token()));
    EXPECT_THAT(log.text(), Not(HasSubstr(TOKEN_MARK)));
    for (const auto& name : files_under(app.work_dir()))
        EXPECT_THAT(read_file(app.work_dir() / name), Not(HasSubstr(TOKEN_MARK))) << name;
}

TEST_F(AccountsPage, ClosingTheDialogBeforeApprovalStopsThePollingAndStoresNothing)
{
    open_with({});
    LoginDialog& dialog = wait_for_code();

    dialog.close();
    EXPECT_TRUE(page->add_account_button->isEnabled());
    services.approve();
    QTest::qWait(300); // Fifteen polls' time.

    EXPECT_EQ(server.count(XBOX_AUTH_URL), 0);
    EXPECT_THAT(app.account_manager().list_accounts(), IsEmpty());
    EXPECT_EQ(dialog.error_label->text(), "");
}

TEST_F(AccountsPage, AChildAccountIsToldWhyAndItsCodeStaysUnusable)
{
    server.reply(XSTS_AUTH_URL, json_reply({{"XErr", 2148916238}}, 401));
    open_with({});
    const QPointer dialog = &wait_for_code();
    dialog->copy_code_button->click();
    EXPECT_EQ(QApplication::clipboard()->text(), FakeSignIn::USER_CODE);
    EXPECT_EQ(dialog->copy_code_button->text(), "Copied!");

    services.approve();
    wait_for_the_end();
    ASSERT_TRUE(wait_until([&] { return dialog->copy_code_button->text() == "Copy code"; }));

    EXPECT_TRUE(dialog->error_label->isVisible());
    EXPECT_THAT(to_std(dialog->error_label->text()), HasSubstr("This is a child account. An adult must add it"));
    EXPECT_EQ(dialog->progress_label->text(), "Getting XSTS token... (65%)");
    EXPECT_FALSE(dialog->copy_code_button->isEnabled() || dialog->open_browser_button->isEnabled());

    page->add_account_button->click();
    EXPECT_TRUE(wait_until([&] { return !dialog; }));
}

TEST_F(AccountsPage, WhatTheServiceSaysOpensNoProgramAndIsNoMarkup)
{
    services.amend_device_code({{"verification_uri", "file:///bin/sh"}, {"message", "<h1>Hello</h1>"}});
    open_with({FakePlayer{.name = "<b>Bold</b>"}.account()});
    LoginDialog& dialog = wait_for_code();
    dialog.open_browser_button->click();

    EXPECT_EQ(dialogs.opened_urls(), std::vector(2, QUrl("https://www.microsoft.com/link")));
    for (const QLabel* label : {dialog.help_label, dialog.error_label, dialog.progress_label, row(0)->account_name})
        EXPECT_EQ(label->textFormat(), Qt::PlainText);
}

TEST_F(AccountsPage, TheBarButtonFollowsSwitchingDeletingAndNewHeads)
{
    Account headless = blair.account();
    headless.avatar.clear();
    services.add_player(blair);
    open_with({rowan.account(), headless});
    // A saved head is drawn once it is decoded, off the window's thread.
    const QRgb rowans = qRgb(0xb0, 0x7a, 0x4a);
    ASSERT_TRUE(wait_until([&] { return colour_of(row(0)->head_icon_label->pixmap()) == rowans; }));
    EXPECT_THAT(rows(), ElementsAre("Rowan: Current", "Blair: Available"));
    ASSERT_TRUE(wait_until([&] { return colour_of(row(1)->head_icon_label->pixmap()) == FakeSignIn::HEAD_COLOUR; }));
    EXPECT_EQ(bar_colour(), rowans);

    choose(1, "Switch to this account");
    EXPECT_EQ(bar_colour(), FakeSignIn::HEAD_COLOUR);
    choose(1, "Delete account");
    EXPECT_THAT(rows(), ElementsAre("Rowan: Current"));
    EXPECT_EQ(bar_colour(), rowans);
    EXPECT_FALSE(app.account_manager().is_modified());

    page->refresh_avatar_cache_button->click();
    ASSERT_TRUE(wait_until([&] { return bar_colour() == FakeSignIn::HEAD_COLOUR; }));

    dialogs.answer(QMessageBox::Yes);
    page->delete_all_button->click();
    EXPECT_EQ(bar_colour(), colour_of(app.get_icon(app.icon_dir() / "head.png", true).pixmap(32, 32)));
}

TEST_F(AccountsPage, RowsShowHowRefreshesAndChecksWent)
{
    Account tokenless = FakePlayer{.name = "Casey", .id = "c"}.account();
    tokenless.access_token.clear();
    open_with({rowan.account(), blair.account(), tokenless});

    page->refresh_button->click();
    EXPECT_THAT(rows(), ElementsAre("Rowan: Refreshing…", "Blair: Available", "Casey: Available"));
    EXPECT_FALSE(page->refresh_button->isEnabled());
    ASSERT_TRUE(wait_until([&] { return page->refresh_button->isEnabled(); }));
    EXPECT_THAT(rows(), ElementsAre("Rowan: Signed in", "Blair: Refresh failed", "Casey: Refresh failed"));

    for (const int index : {0, 1, 2}) {
        choose(index, "Check login status");
        ASSERT_TRUE(wait_until([&] { return std::ssize(dialogs.messages()) > index; }));
    }
    EXPECT_THAT(rows(), ElementsAre("Rowan: Signed in", "Blair: Expired", "Casey: Check failed"));
    EXPECT_THAT(dialogs.messages(),
                ElementsAre("Rowan is currently signed in.", "Blair's session has expired.",
                            HasSubstr("Unable to check login status: Unable to get access token for account")));
}

TEST_F(AccountsPage, TheMenuKeyShiftF10AndAKeyboardMenuEventOpenTheFocusedRowsMenu)
{
    open_with({rowan.account(), blair.account()});
    auto* list = page->account_list;
    page->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&*page));
    list->setFocus(Qt::TabFocusReason);
    const std::vector<std::function<void()>> ask_for_menu{
        [&] { QTest::keyClick(list, Qt::Key_Menu); },
        [&] { QTest::keyClick(list, Qt::Key_F10, Qt::ShiftModifier); },
        [&] {
            QContextMenuEvent event(QContextMenuEvent::Keyboard, {});
            QApplication::sendEvent(list, &event);
        },
    };
    for (std::size_t ask = 0; ask < ask_for_menu.size(); ++ask) {
        QTest::keyClick(list, ask % 2 == 0 ? Qt::Key_Down : Qt::Key_Up);
        const auto chosen = ask % 2 == 0 ? "b" : rowan.id;
        dialogs.press("Switch to this account");
        ask_for_menu[ask]();
        ASSERT_TRUE(wait_until([&] { return dialogs.unused_answers() == 0; })) << ask;
        EXPECT_TRUE(app.account_manager().is_current_account(chosen)) << ask;
    }
    // A menu opens at once, or on one of the next turns of the event loop: one that F10 opened would have by then.
    QTest::keyClick(list, Qt::Key_F10);
    EXPECT_FALSE(wait_until([&] { return dialogs.shown().size() > 3; }, 500ms)) << "F10 alone opens nothing.";
}

TEST_F(AccountsPage, AnOpenMenuOutlivesItsRow)
{
    open_with({rowan.account(), blair.account()});
    const QPointer first_row = row(1);
    dialogs.drive<QMenu>([&](QMenu& menu) {
        const QPointer open_menu = &menu;
        page->reload_button->click();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_FALSE(first_row);
        ASSERT_TRUE(open_menu);
        menu.actions().front()->trigger();
        menu.close();
    });

    Q_EMIT first_row->customContextMenuRequested({});

    EXPECT_TRUE(wait_until([&] { return app.account_manager().is_current_account("b"); }));
}

} // namespace
} // namespace brackwood
