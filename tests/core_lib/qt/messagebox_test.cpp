/*
 * Modal boxes are opened for real while a DialogDriver answers them and records what they showed.
 * An answer or a handler has to be queued before the call that opens its box, since that call
 * returns only once the box is closed.
 */
#include "core_lib/qt/messagebox.hpp"

#include "support/dialog_driver.hpp"
#include "support/expect.hpp"

namespace brackwood {
namespace {

class Boxes : public ::testing::Test {
protected:
    DialogDriver dialogs;
};

TEST_F(Boxes, EachKindHasItsIconAndTheGivenButtons)
{
    messagebox::error(nullptr, "Title", "Broken");
    messagebox::info(nullptr, "Title", "Done");
    messagebox::warning(nullptr, "Title", "Careful", QMessageBox::Yes | QMessageBox::No);

    ASSERT_THAT(dialogs.messages(), ElementsAre("Broken", "Done", "Careful"));
    EXPECT_EQ(dialogs.shown()[0].icon, QMessageBox::Critical);
    EXPECT_EQ(dialogs.shown()[1].icon, QMessageBox::Information);
    EXPECT_THAT(dialogs.shown()[1].choices, ElementsAre("OK"));
    EXPECT_EQ(dialogs.last().icon, QMessageBox::Warning);
    EXPECT_THAT(dialogs.last().choices, UnorderedElementsAre("Yes", "No"));
}

TEST_F(Boxes, MarkupInAReportStaysText)
{
    // Two handlers are queued because two boxes follow, one from each error function.
    for (int i = 0; i < 2; ++i) {
        dialogs.drive<QDialog>([](QDialog& dialog) {
            const auto labels = dialog.findChildren<QLabel*>();
            const auto label = std::ranges::find(labels, QString("<img src=x>"), &QLabel::text);
            // Finding the label by its raw text is not enough: Qt would still render the tag
            // unless the format is plain text.
            EXPECT_TRUE(label != labels.end() && (*label)->textFormat() == Qt::PlainText);
            dialog.reject();
        });
    }
    messagebox::error(nullptr, "Title", "<img src=x>");
    messagebox::error_with_plain_text(nullptr, "Title", "<img src=x>", "<b>details</b>");
    EXPECT_EQ(dialogs.last().details, "<b>details</b>");
    EXPECT_EQ(dialogs.unused_answers(), 0U);
}

TEST_F(Boxes, OnlyYesAnswersAQuestionAndADestroyedOneAnswersNo)
{
    const std::function<bool(QWidget*)> questions[] = {
        [](QWidget* parent) { return messagebox::ask_yes_no(parent, "Title", "Sure?"); },
        [](QWidget* parent) { return messagebox::ask_yes_no_with_plain_text(parent, "Title", "Sure?", ""); }};
    for (const auto& question : questions) {
        auto parent = std::make_unique<QWidget>();
        dialogs.answer(QMessageBox::Yes);
        EXPECT_TRUE(question(parent.get()));
        dialogs.answer(QMessageBox::No);
        EXPECT_FALSE(question(parent.get()));
        // No answer is queued for this third question, so it is dismissed and counts as No.
        EXPECT_FALSE(question(parent.get())) << "Escape";
        // A closed box must not stay behind as a child, or a long-lived parent would gather them.
        EXPECT_THAT(parent->children(), IsEmpty());

        // The parent dies while its box is still open and takes the box with it. The question must
        // then return without touching either.
        dialogs.drive<QDialog>([&](QDialog&) { parent.reset(); });
        EXPECT_FALSE(question(parent.get()));
    }
}

} // namespace
} // namespace brackwood
