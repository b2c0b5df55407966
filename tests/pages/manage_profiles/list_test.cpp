/*
 * Covers the profile list: which row is selected, what the buttons and a row's menu do, and how
 * little work a long list causes. Rows are built on demand and replaced when their profile
 * changes, so the tests go by profile id and read the rows afresh through names() and row(). Menus
 * and questions run while the triggering call is still under way, so their answers are set up
 * beforehand.
 */
#include "pages/manage_profiles/fixture.hpp"
#include "pages/profile_icon_label.hpp"

namespace brackwood {
namespace {

class ManageList : public ManagePage {
protected:
    /// From top to bottom, the checked row marked with "*".
    std::vector<std::string> names() const
    {
        std::vector<std::string> found;
        // Called for its effect: a hidden page has no rows until they are asked for, and the
        // layout would be out of date without it.
        page->list_content->profile_items();
        for (int index = 0; const QLayoutItem* item = page->list_content->list_layout->itemAt(index); ++index) {
            const auto* row = static_cast<ManageProfileItem*>(item->widget());
            found.push_back(row->profile.display_name + (row->isChecked() ? "*" : ""));
        }
        return found;
    }

    void open_menu(const std::string& id) { Q_EMIT row(id)->customContextMenuRequested({}); }
};

TEST_F(ManageList, TheSelectionStaysThenFallsToTheCurrentProfileThenToNothing)
{
    const auto first = create("First");
    const auto second = create("Second");
    const auto third = create("Third");
    row(second)->click();
    // A second click on the selected row must not uncheck it.
    row(second)->click();
    profiles().set_current_profile(third);
    EXPECT_THAT(names(), UnorderedElementsAre("First", "Second*", "Third"));
    EXPECT_EQ(names().front(), "Third");
    EXPECT_EQ(editor().name_edit->text(), "Second");

    // Removing the selected profile moves the selection to the current one, Third. Once that is
    // gone too, it falls to what is left.
    profiles().remove_profile(second);
    EXPECT_THAT(names(), ElementsAre("Third*", "First"));
    profiles().remove_profile(third);
    EXPECT_THAT(names(), ElementsAre("First*"));
    EXPECT_TRUE(page->empty_label->isHidden());

    profiles().remove_profile(first);
    EXPECT_EQ(page->selected_profile_id, std::nullopt);
    EXPECT_TRUE(editor().isHidden());
    EXPECT_FALSE(page->empty_label->isHidden());
    // With nothing selected, both calls must return without opening a dialog.
    page->delete_profile();
    page->import_mods();
    EXPECT_THAT(dialogs.shown(), IsEmpty());
}

TEST_F(ManageList, TheButtonsDuplicateTheStoredProfileAndDeleteOnlyAfterYes)
{
    const auto id = create("Base");
    const auto world = write_file(app->game_dir() / "saves/level.dat", "world");
    // The copy is named "Base Copy", which shows that duplicating reads the stored profile and not
    // the form.
    editor().name_edit->setText("Unsaved");
    editor().duplicate_button->click();
    EXPECT_THAT(names(), UnorderedElementsAre("Base", "Base Copy*"));

    // Return presses the default button. Both profiles remain, so that button must not be the one
    // that deletes.
    dialogs.drive<QMessageBox>([](QMessageBox& box) { QTest::keyClick(&box, Qt::Key_Return); });
    editor().delete_button->click();
    EXPECT_EQ(dialogs.last().text, "Delete this profile? Game files will not be removed.");
    EXPECT_EQ(names().size(), 2U);

    dialogs.answer(QMessageBox::Yes);
    editor().delete_button->click();
    EXPECT_THAT(names(), ElementsAre("Base*"));
    EXPECT_TRUE(is_file(world));
}

TEST_F(ManageList, ARowsMenuActsOnThatRow)
{
    create("Selected");
    const auto other = create("Other");
    dialogs.press("Duplicate");
    open_menu(other);
    EXPECT_THAT(dialogs.last().choices, ElementsAre("Duplicate", "Delete"));

    dialogs.press("Delete");
    dialogs.answer(QMessageBox::Yes);
    // The copy is selected by now, so a delete that went by the selection and not by the row would
    // remove the wrong profile.
    open_menu(other);
    EXPECT_THAT(names(), UnorderedElementsAre("Selected", "Other Copy*"));
}

TEST_F(ManageList, ARowMayBeFreedUnderItsMenuAndUnderTheDeleteQuestion)
{
    const auto id = create("Doomed");
    const auto free_row = [&](const char* name) {
        const QPointer<QWidget> old_row = row(id);
        profiles().update_profile(id, {.name = name});
        EXPECT_NE(row(id), old_row);
        // Carries out the pending deletion while the menu or question is still open, so any later
        // use of the old row would touch freed memory.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(old_row.isNull());
    };
    // The last menu entry is Delete, which opens the question. The row is replaced once under
    // each, so the id has to be carried through both.
    dialogs.drive<QMenu>([&](QMenu& menu) {
        free_row("Under the menu");
        menu.setActiveAction(menu.actions().last());
        QTest::keyClick(&menu, Qt::Key_Return);
    });
    dialogs.drive<QMessageBox>([&](QMessageBox& box) {
        free_row("Under the question");
        box.button(QMessageBox::Yes)->click();
    });
    open_menu(id);
    EXPECT_THAT(names(), IsEmpty());
}

TEST_F(ManageList, HundredsOfProfilesCostOnlyWhatIsSeenAndWhatChanges)
{
    const auto id = create("Original");
    profiles().update_profile_icon(id, app->icon_path());
    Json document = profiles().profiles();
    // 499 copies and the original make 500. The inner Json() copies the profile before the new key
    // is inserted, which might move the entry being read.
    for (int number = 1; number < 500; ++number)
        document["profiles"][std::to_string(number)] = Json(document["profiles"][id]);
    write_file(profiles().path(), dump_json(document));
    profiles().reload();
    // Reloading under a hidden page must not build a single row.
    EXPECT_THAT(page->findChildren<ManageProfileItem*>(), IsEmpty());
    page->resize(800, 600);
    page->show();
    // Rendering the page makes it paint, which is when icons in view get their pictures. At 800 x
    // 600 only a few of the 500 rows fit, hence fewer than 20.
    page->grab();

    const auto icons = page->list_content->findChildren<ProfileIconLabel*>();
    const auto decoded = std::ranges::count_if(icons, [](const QLabel* icon) { return !icon->pixmap().isNull(); });
    EXPECT_EQ(names().size(), 500U);
    EXPECT_GT(decoded, 0);
    EXPECT_LT(decoded, 20);

    const auto before = page->list_content->profile_items();
    editor().name_edit->setText("Renamed");
    editor().save_button->click();
    // The old pointers are only compared, never followed, since a replaced row may be gone. Just
    // the renamed profile may have a new one.
    EXPECT_EQ(std::ranges::count_if(before, [&](const auto& old) { return row(old.first) != old.second; }), 1);
}

} // namespace
} // namespace brackwood
