/*
 * Drives Qt widgets and dialogs from code and compares what they show or return. Widget states
 * come from events sent directly, while DialogDriver supplies the answers to modal dialogs and
 * records opened addresses. An answer has to be queued before the dialog that uses it, because the
 * dialog call blocks.
 */
#include "core_lib/qt/widgets.hpp"

#include "core_lib/common/qstring.hpp"
#include "core_lib/qt/desktop.hpp"
#include "core_lib/qt/item_button.hpp"
#include "support/dialog_driver.hpp"
#include "support/expect.hpp"
#include "support/sandbox.hpp"

#include <QFileDialog>
#include <QInputDialog>

namespace brackwood {
namespace {

TEST(ItemButton, RestylesItsNestedLabelsWithItsState)
{
    ItemButton button;
    button.setCheckable(true);
    // Both rules are equally specific, so the later one wins: a checked and hovered button shows
    // blue, and red returns once the pointer leaves.
    button.setStyleSheet(R"(QLabel[itemChecked="true"] { color: red; } QLabel[itemHovered="true"] { color: blue; })");
    // The label is a grandchild of the button, so restyling only direct children would fail here.
    const auto* label = new QLabel(new QWidget(&button));
    button.ensurePolished();
    const auto color = [&] { return label->palette().color(QPalette::WindowText); };

    button.setChecked(true);
    EXPECT_EQ(color(), QColor(Qt::red));
    QEnterEvent enter({}, {}, {});
    QApplication::sendEvent(&button, &enter);
    EXPECT_EQ(color(), QColor(Qt::blue));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&button, &leave);
    EXPECT_EQ(color(), QColor(Qt::red));
}

TEST(ElidedLabel, GivesWayToItsLayoutAndKeepsItsText)
{
    const QString text = "A name far too long for the row that shows it";
    QWidget row;
    auto* label = new ElidedLabel(text);
    (new QHBoxLayout(&row))->addWidget(label);
    row.show();
    EXPECT_EQ(label->visible_text(), text);

    row.resize(100, 40);
    // A layout can hold a window at its content's minimum width, so exactly 100 shows that the
    // label lets itself be squeezed.
    EXPECT_EQ(row.width(), 100);
    EXPECT_TRUE(label->visible_text().endsWith(u'…'));
    EXPECT_EQ(label->text(), text);
}

TEST(Desktop, OpensOnlyFoldersAndWebAddresses)
{
    const DialogDriver desktop;
    const TempDir folder;
    EXPECT_FALSE(open_folder(write_file(folder / "run.sh", "")));
    EXPECT_FALSE(open_web_address("file:///bin/sh"));
    EXPECT_TRUE(open_folder(folder.path()));
    EXPECT_TRUE(open_web_address("HTTPS://example.org/"));
    // Exactly two entries, so neither refused call reached the desktop. QUrl lowercases the
    // scheme, which makes HTTPS match https.
    EXPECT_THAT(desktop.opened_urls(),
                ElementsAre(QUrl::fromLocalFile(to_qt(folder.path())), QUrl("https://example.org/")));
}

TEST(DialogDriver, AnswersFileDialogsInputsAndMenus)
{
    DialogDriver dialogs;
    const TempDir folder;
    const fs::path first = write_file(folder / "a b.jar", "");
    const fs::path second = write_file(folder / "c/d.jar", "");

    dialogs.choose({first, second});
    EXPECT_THAT(QFileDialog::getOpenFileNames(), ElementsAre(to_qt(first), to_qt(second)));
    dialogs.choose({first});
    EXPECT_EQ(QFileDialog::getSaveFileName(nullptr, "Save", "log.txt"), to_qt(first));
    dialogs.choose({folder / "c"});
    EXPECT_EQ(QFileDialog::getExistingDirectory(), to_qt(folder / "c"));
    // The three queued choices are used up, so this dialog returns an empty name, as if cancelled.
    EXPECT_EQ(QFileDialog::getOpenFileName(), "");

    dialogs.enter_text("two");
    EXPECT_EQ(QInputDialog::getItem(nullptr, "Title", "Pick", {"one", "two"}, 0, false), "two");

    QMenu menu;
    menu.addAction("Keep");
    const QAction* remove = menu.addAction("&Remove");
    dialogs.press("Remove");
    EXPECT_EQ(menu.exec(QPoint()), remove);
    EXPECT_EQ(menu.exec(QPoint()), nullptr);
    // Unanswered ones count too: four file dialogs, one input and two menu runs make 7.
    EXPECT_EQ(dialogs.shown().size(), 7U);
}

} // namespace
} // namespace brackwood
