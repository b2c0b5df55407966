#include "manager/accounts/account_manager.hpp"
#include "manager/plugins/plugin_manager.hpp"
#include "pages/create_profile/create_profile_page.hpp"
#include "support/dialog_driver.hpp"
#include "support/fake_loaders.hpp"
#include "support/fake_sign_in.hpp"
#include "support/playable_game.hpp"
#include "support/python_session.hpp"
#include "window/main_window.hpp"

#include <QListWidget>

namespace brackwood {
namespace {

TEST(PagesFromPython, AccountRowsAndTheSignInDialogHaveTheirMembers)
{
    TestApp app;
    app.configure<AccountSettings>([](auto& settings) { settings.credentials_save_method = "file"; });
    write_accounts_file(app.work_dir(), {FakePlayer{.name = "Rowan", .id = "r"}.account()});
    app.open_window();
    PythonSession python(app);
    python.run(R"py(
        from PyQt6.QtWidgets import QVBoxLayout
        from manager.accounts import CreateAccountRequest
        from pages.accounts import AccountWidget, LoginDialog
        page = app.main_window.account_page
        assert isinstance(page.main_layout, QVBoxLayout) and page.main_layout.indexOf(page.account_list) == 0

        def listed():
            rows = page.account_list
            return [rows.itemWidget(rows.item(index)) for index in range(rows.count())]

        # From the first call: a row listed before the interpreter started, then one listed after.
        equal([(type(row), row.account_id) for row in listed()], [(AccountWidget, "r")])
        app.account_manager.create_account(CreateAccountRequest("b", "Blair", "t", "u", "soon", "later"))
        equal([(type(row), row.account_id) for row in listed()], [(AccountWidget, "r"), (AccountWidget, "b")])

        row = listed()[0]
        assert row is page._find_account_widget("r")
        equal((row.account_id, row.account_name.text(), row.status_label.text(), row.layout.indexOf(row.status_label)),
              ("r", "Rowan", "Current", 2))
        row.delete_account_callback()
        assert page._find_account_widget("r") is None
        equal([(type(row), row.account_name.text()) for row in listed()], [(AccountWidget, "Blair")])

        from PyQt6.QtGui import QPixmap
        chosen = []
        made = AccountWidget(app, "m", "Mine", QPixmap(16, 16), "Available", switch_account_callback=lambda: chosen.append(1))
        made.switch_account_callback()
        equal((made.head_icon_label.size().width(), made.delete_account_callback, chosen), (16, None, [1]))

        dialog = LoginDialog(app, page, "ABCD", "  Refused.  ")
        equal((dialog.code, dialog.error_label.text(), dialog.error_label.isHidden()), ("ABCD", "Refused.", False))
        dialog.set_progress(35, "Waiting")
        dialog.set_code(None)
        dialog.set_error_message(None)
        equal((dialog.code, dialog.progress_label.text(), dialog.error_label.isHidden()), ("", "Waiting (35%)", True))
        equal([dialog.center_layout.indexOf(dialog.code_edit), dialog.button_layout.indexOf(dialog.open_browser_button),
               dialog.layout.indexOf(dialog.title_label)], [1, 1, 0])
    )py");
}

TEST(PagesFromPython, VersionRowsCarryTheirIdAlsoWhenListedBeforeTheInterpreterStarted)
{
    StandIn stand_in;
    FakeLoaders loaders{stand_in};
    loaders.publish_build({.game_version = "1.21", .build = "0.16.9", .stable = true});
    TestApp app;
    auto* page = app.open_window().create_profile_page;
    ASSERT_TRUE(wait_until([&] { return page->version_list->count() > 0; }));
    page->version_list->setCurrentRow(0);

    PythonSession python(app);
    python.run(R"py(
        page = app.main_window.create_profile_page
        listed = page.version_list.currentItem()
        assert isinstance(listed, page.DisplayListItem) and page.version_list.currentRow() == 0
        equal((listed.display_text, listed.raw_value), ("1.21", "1.21"))

        page.mod_loader_dropdown.setCurrentText("Fabric")
        wait_until(lambda: page.mod_loader_version_list.count() > 0)
        build = page.mod_loader_version_list.item(0)
        equal((type(build), build.display_text, build.raw_value), (page.DisplayListItem, "0.16.9 (stable)", "0.16.9"))

        ask = page.AskProfileInfoDialog(app, "Create Profile", "Fabric 1.21", page)
        equal((ask.windowTitle(), ask.profile_name_label.text(), ask.profile_name_input.text(),
               ask.use_profile_isolation.isChecked()), ("Create Profile", "Profile name:", "Fabric 1.21", False))
    )py");
}

TEST(PagesFromPython, InstallJavaLooksUpTheIdOfAVersionRowOrElseTheTextOfAPlainOne)
{
    GameServices services;
    services.publish({.id = "1.21.1", .java_version = services.runtimes.publish("java-runtime-test", "77.0.1")});
    const DialogDriver dialogs;
    TestApp app;
    auto* page = app.open_window().create_profile_page;
    ASSERT_TRUE(wait_until([&] { return page->version_list->count() > 0; }));
    PythonSession python(app);
    python.run(R"py(
        from PyQt6.QtWidgets import QLabel
        page = app.main_window.create_profile_page
        versions = page.version_list
        def row(text, raw_value):
            return lambda request: page.DisplayListItem(versions, text, raw_value)
        required, free = "This version requires Java 77. (java-runtime-test)", "Choose a Mojang Java runtime component to install."
        for items, handler, requirement in [
            (["1.21.1"], None, required),
            (["1.21.1 (mine)"], None, free),
            ([], row("Latest", "1.21.1"), required),
            ([], row("1.21.1", "none-such"), free),
            ([], None, free),
        ]:
            page.signals.update_list.emit(page.UpdateListRequest(versions, items, current_index=0 if items or handler else None,
                                                                 custom_handler=handler))
            before = page.dialog
            page.install_java_button.click()
            wait_until(lambda: page.dialog is not before)
            equal(page.dialog.findChild(QLabel).text(), requirement)
    )py");
}

TEST(PagesFromPython, AnInstallerThatAnswersWithEmptyDocumentsInstalledNothing)
{
    TestApp app;
    app.open_window();
    PythonSession python(app);
    python.run(R"py(
        context.patch.wrap("game_manager.game_file", "install_forge_like_version", lambda original, *a, **k: ({}, {}))
        page = app.main_window.create_profile_page
        page.handle_forge_profile_create("Mine", "1.21", "1.21-51.0.1")
        dialog = page._forge_install_dialog
        assert not page.create_profile_button.isEnabled()
        wait_until(lambda: not dialog.is_running)
        equal(dialog.details.toPlainText().splitlines(),
              ["Installation failed. See the details below.", "The installer did not return an installed version."])
        equal(dialog.status_label.text(), "Installation failed. See the details below.")
        assert page.create_profile_button.isEnabled()
    )py");
    app.plugin_manager().shutdown_plugins();
}

} // namespace
} // namespace brackwood
