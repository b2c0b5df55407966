/*
 * A dialog with one row for each download is driven through its task methods, and the tests read
 * back the rows' labels, the bars and the close timer. Tasks are addressed by id. Once they have
 * all finished, a short countdown hides the dialog and clears it; a failed row prevents that.
 */
#include "core_lib/qt/progress_dialog.hpp"

#include "support/expect.hpp"

#include <QProgressBar>

namespace brackwood {
namespace {

class Downloads : public ::testing::Test {
protected:
    /// "name: status" from top to bottom.
    std::vector<QString> lines() const
    {
        std::vector<QString> texts;
        for (int i = 0; i < dialog.download_layout->count(); ++i) {
            // The cast is unchecked and relies on the layout holding nothing but progress rows.
            const auto* row = static_cast<ProgressRow*>(dialog.download_layout->itemAt(i)->widget());
            texts.push_back(row->name_label->text() + ": " + row->status_label->text());
        }
        return texts;
    }

    ProgressDialog dialog;
};

TEST_F(Downloads, ClearsAndHidesOnceEveryTaskHasFinished)
{
    dialog.add_task("a", "Client");
    dialog.add_task("b", "Assets");
    // An id that is already there adds no second row and keeps its first name.
    dialog.add_task("a", "Again");
    dialog.finish_task("a");
    dialog.finish_task("unknown");
    EXPECT_THAT(lines(), ElementsAre("Client: Completed", "Assets: Preparing..."));
    EXPECT_FALSE(dialog.close_timer->isActive());

    dialog.finish_task("b");
    EXPECT_TRUE(dialog.isVisible());
    // The last row stays readable for 600 ms before the dialog goes.
    EXPECT_EQ(dialog.close_timer->interval(), 600);
    ASSERT_TRUE(wait_until([&] { return dialog.isHidden(); }));
    EXPECT_THAT(lines(), IsEmpty());
    // With no rows left the answer is no, so an empty dialog does not count as finished.
    EXPECT_FALSE(dialog.all_tasks_finished());
}

TEST_F(Downloads, ANewRowStopsTheCountdown)
{
    dialog.add_task("a", "Client");
    dialog.finish_task("a");
    // Failing an unknown id makes a row named after that id, and puts it on top.
    dialog.fail_task("b", "No route");
    EXPECT_FALSE(dialog.close_timer->isActive());
    EXPECT_THAT(lines(), ElementsAre("b: Failed: No route", "Client: Completed"));
}

TEST_F(Downloads, FailuresRiseToTheTopAndKeepTheDialogOpen)
{
    for (const char* id : {"a", "b", "c"})
        dialog.add_task(id, id);
    dialog.fail_task("b", "<b>first</b>");
    dialog.fail_task("c", "second");
    dialog.finish_task("a");

    EXPECT_THAT(lines(), ElementsAre("c: Failed: second", "b: Failed: <b>first</b>", "a: Completed"));
    EXPECT_EQ(dialog.row("b")->status_label->textFormat(), Qt::PlainText);
    EXPECT_TRUE(dialog.row("b")->progress_bar->property("failed").toBool());

    dialog.remove_task("b");
    dialog.remove_task("c");
    // Removing the failures leaves only the finished row, yet no countdown starts from a removal.
    EXPECT_TRUE(dialog.all_tasks_finished());
    EXPECT_FALSE(dialog.close_timer->isActive());
}

TEST_F(Downloads, RoundsHalfToEvenClampsAndDropsWhatIsNoNumber)
{
    // Halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4. A value like 1e300 must be
    // clamped before it becomes an int, which could not hold it.
    const std::pair<double, int> cases[] = {{2.5, 2}, {3.5, 4}, {99.5, 100}, {-3, 0}, {1e300, 100}};
    for (const auto& [percent, value] : cases) {
        dialog.update_task("a", "Running", percent);
        EXPECT_EQ(dialog.row("a")->progress_bar->value(), value) << percent;
    }
    // The whole update is dropped, its status text too, so the row still says Running.
    dialog.update_task("a", "Lost", std::nan(""));
    EXPECT_THAT(lines(), ElementsAre("a: Running"));
}

TEST_F(Downloads, OnlyANewTaskBringsAClosedDialogBack)
{
    dialog.add_task("a", "Client");
    // Closing only hides the dialog. Its rows live on and take updates, which is why two are
    // counted at the end.
    dialog.close_button->click();
    dialog.update_task("a", "Running", 5);
    dialog.fail_task("a", "Gone");
    EXPECT_TRUE(dialog.isHidden());

    dialog.add_task("b", "Assets");
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(lines().size(), 2U);
}

} // namespace
} // namespace brackwood
