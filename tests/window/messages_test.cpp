/*
 * Sends reports, questions and progress through the widget manager's signals and its ask(), from
 * the GUI thread and from workers, and checks the dialogs that a DialogDriver has seen. A test
 * lines up its responses first, then triggers the dialogs and compares what was shown. Reports are
 * only queued by their signal, so the event loop has to run before they can be looked at, while a
 * question on the GUI thread is answered before the call returns. Two TestApp subclasses act from
 * apply_qss() to reach the time when the window is still being built.
 */
#include "core_lib/qt/progress_dialog.hpp"
#include "manager/plugins/plugin_manager.hpp"
#include "window/window_fixture.hpp"

#include <QFileDialog>
#include <QTest>
#include <QTimer>

namespace brackwood {
namespace {

class Messages : public WindowFixture {
protected:
    LauncherMainWindow& window = app.open_window();
    WidgetManager& widgets = app.widget_manager();
};

/// Has the launch page, the first to be built, report and ask from inside its constructor.
class TalkativeStart : public TestApp {
public:
    void apply_qss(const fs::path& qss_relative_path, QWidget* target) override
    {
        // The request for profile.qss marks a moment when the window is half built; the base call
        // below still applies the style.
        if (qss_relative_path == "profile.qss") {
            Q_EMIT widget_manager().signal.show_error_message("early");
            answer = widget_manager().ask(std::make_shared<AskForRequest>("Title", "Again?"), 0ms);
        }
        TestApp::apply_qss(qss_relative_path, target);
    }

    // Empty until the hook has run, so the test's comparison with true also fails when profile.qss
    // is never asked for.
    std::optional<bool> answer;
};

TEST(StartingPages, AreHeardAndAnswered)
{
    DialogDriver dialogs;
    dialogs.answer(QMessageBox::Yes);
    TalkativeStart app;
    app.open_window();
    EXPECT_EQ(app.answer, true);
    EXPECT_TRUE(wait_until([&] { return is_one_of("early", dialogs.messages()); }));
}

/// Has a worker report an error, and the launch page then meet a missing icon, while the window is being built.
class ResourceErrorAtStart : public TestApp {
public:
    void apply_qss(const fs::path& qss_relative_path, QWidget* target) override
    {
        if (qss_relative_path == "profile.qss") {
            // Waiting for the worker puts both of its reports ahead of the icon error in time,
            // although the icon's box is expected first.
            start_worker("reporter", [this] {
                Q_EMIT widget_manager().signal.show_error_message("from a worker");
                Q_EMIT widget_manager().signal.show_info_message("and another");
            }).wait();
            get_icon(icon_dir() / "missing.png");
        }
        TestApp::apply_qss(qss_relative_path, target);
    }
};

TEST(StartingPages, OpenAWorkersBoxesOnlyOnceTheResourceErrorIsClosed)
{
    DialogDriver dialogs;
    std::size_t shown_over_it = 0;
    // Handles the first box only. While it is open, posted events are run so that a worker's
    // report has its chance to open over it. shown() counts this box too: alone it gives 1 - 1 =
    // 0, with another on top 2 - 1 = 1.
    dialogs.drive<QMessageBox>([&](QMessageBox& box) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        shown_over_it = dialogs.shown().size() - 1;
        box.close();
    });
    ResourceErrorAtStart app;
    app.open_window();

    ASSERT_TRUE(wait_until([&] { return dialogs.shown().size() == 3; }));
    EXPECT_EQ(shown_over_it, 0);
    EXPECT_EQ(dialogs.shown()[0].title, "Resource Error");
    EXPECT_THAT(dialogs.messages(), ElementsAre(HasSubstr("missing.png"), "from a worker", "and another"));
}

TEST_F(Messages, AQuestionOnTheGuiThreadIsAnsweredBeforeTheEmitReturns)
{
    const auto detailed = std::make_shared<AskForRequest>("Title", "Again?", "Why");
    dialogs.answer(QMessageBox::Yes);
    Q_EMIT widgets.signal.askyesno(detailed);
    EXPECT_EQ(detailed->result(), true);
    EXPECT_EQ(dialogs.last().details, "Why");

    const auto plain = [] { return std::make_shared<AskForRequest>("Title", "Again?", "", false); };
    EXPECT_EQ(widgets.ask(plain(), 0ms), false) << "Escape means No.";
    dialogs.drive<QMessageBox>([](QMessageBox& box) { QTest::keyClick(&box, Qt::Key_Return); });
    EXPECT_EQ(widgets.ask(plain(), 0ms), true) << "Enter means Yes.";

    const auto path = [] { return std::make_shared<SelectPathRequest>("Java", "", "Programs (*.exe)"); };
    // With no choice lined up the dialog is cancelled, which still counts as an answer: an empty
    // string rather than std::nullopt.
    EXPECT_EQ(widgets.ask(path(), 0ms), QString());
    const auto java = write_file(app.work_dir() / "java.exe", "");
    dialogs.choose({java});
    EXPECT_EQ(widgets.ask(path(), 0ms), to_qt(java));
}

TEST_F(Messages, AQuestionHasATextAreaOnlyForDetailsThatItHas)
{
    // Absent, empty and blank details, or the flag being off, give an ordinary box. In the last
    // case "Why" is passed but not shown, so the expected details are empty.
    const struct {
        std::optional<QString> details;
        bool use_plain_text;
        DialogKind kind;
    } cases[]{
        {"Why", true, DialogKind::Details}, {std::nullopt, true, DialogKind::Box}, {"", true, DialogKind::Box},
        {" \n", true, DialogKind::Box},     {"Why", false, DialogKind::Box},
    };
    for (const auto& [details, use_plain_text, kind] : cases) {
        dialogs.answer(QMessageBox::Yes);
        const auto request = std::make_shared<AskForRequest>("Title", "Again?", details, use_plain_text);
        EXPECT_EQ(widgets.ask(request, 0ms), true);
        EXPECT_EQ(dialogs.last().kind, kind) << details.value_or("None").toStdString() << use_plain_text;
        EXPECT_EQ(dialogs.last().text, "Again?");
        EXPECT_EQ(dialogs.last().details, kind == DialogKind::Details ? details.value_or("").toStdString() : "");
    }
}

TEST_F(Messages, AWorkerGetsItsAnswerAndAQuestionItNoLongerWaitsForIsNotShown)
{
    std::optional<bool> answer;
    const auto ask = [&](std::chrono::milliseconds timeout) {
        // The timeout is copied because the parameter is gone once the outer lambda returns, while
        // the worker may still be running; answer outlives both workers and is held by reference.
        return start_worker("asker", [&, timeout] {
            answer = widgets.ask(std::make_shared<AskForRequest>("Title", "Again?"), timeout);
        });
    };
    dialogs.answer(QMessageBox::Yes);
    ask(1ms).wait(); // The asker has gone before the question is even shown.
    // wait() kept the GUI thread from running events, so the expired question is first met here.
    // It does not use up the Yes, which the next asker then receives.
    QCoreApplication::processEvents();
    EXPECT_EQ(answer, std::nullopt);
    EXPECT_THAT(dialogs.shown(), IsEmpty());

    const auto patient = ask(60s);
    // The GUI thread must keep running events to show the question; a plain wait() here would
    // block it until the minute had passed.
    ASSERT_TRUE(wait_until([&] { return !patient.is_running(); }));
    EXPECT_EQ(answer, true);
}

/// Counts the dialogs on screen whenever one opens.
class OpenBoxes : public QObject {
public:
    OpenBoxes() { qApp->installEventFilter(this); }

    std::vector<long> counts;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // A widget already counts as visible when its Show event arrives, so the new dialog is
        // included: 1 means it is alone, 2 that another was still open.
        if (event->type() == QEvent::Show && qobject_cast<QDialog*>(watched)) {
            const auto boxes = QApplication::topLevelWidgets();
            counts.push_back(std::ranges::count_if(boxes, [](const QWidget* widget) {
                return qobject_cast<const QDialog*>(widget) && widget->isVisible();
            }));
        }
        return false;
    }
};

/// The player leaves the next dialog of that kind alone, for ten seconds.
template <class Dialog>
void leave_open(DialogDriver& dialogs)
{
    // Ten seconds is far beyond the 300ms that the askers wait, so a dialog that goes sooner was
    // closed because its asker gave up. With the box as context, the timer is dropped if the box
    // is destroyed first.
    dialogs.drive<Dialog>([](Dialog& box) { QTimer::singleShot(10s, &box, [&box] { box.reject(); }); });
}

TEST_F(Messages, AQuestionWhoseAskerGaveUpClosesBeforeItsNextOneOpens)
{
    const auto question = [&](bool use_plain_text) {
        return widgets.ask(std::make_shared<AskForRequest>("Again", "Download it again?", std::nullopt, use_plain_text),
                           300ms);
    };
    std::shared_ptr<SelectPathRequest> path;
    const auto ask_for_path = [&] {
        path = std::make_shared<SelectPathRequest>("Java", "");
        return widgets.ask(path, 300ms).has_value();
    };
    const struct {
        const char* kind;
        std::function<bool()> ask; ///< Whether an answer came.
        void (*leave_alone)(DialogDriver&);
    } cases[]{
        {"plain text", [&] { return question(true).has_value(); }, &leave_open<QDialog>},
        {"question box", [&] { return question(false).has_value(); }, &leave_open<QMessageBox>},
        {"file", ask_for_path, &leave_open<QFileDialog>},
    };
    for (const auto& [kind, ask, leave_alone] : cases) {
        const OpenBoxes open;
        dialogs.clear();
        leave_alone(dialogs);
        leave_alone(dialogs);
        std::vector<bool> answered;
        // Braced initialisers are evaluated from left to right, so the second question is asked
        // only when the first has timed out.
        const auto asker = start_worker("asker", [&] { answered = {ask(), ask()}; });
        ASSERT_TRUE(wait_until([&] { return !asker.is_running(); })) << kind;
        // The worker ends as its second question times out, and that dialog may still be on
        // screen; the next case must not begin with it there.
        ASSERT_TRUE(wait_until([] { return !QApplication::activeModalWidget(); })) << kind;
        EXPECT_THAT(answered, ElementsAre(false, false)) << kind;
        EXPECT_EQ(dialogs.shown().size(), 2) << kind;
        EXPECT_THAT(open.counts, ElementsAre(1, 1)) << kind;
    }
    // path holds the last request made. A dialog closed on behalf of its asker leaves no result,
    // unlike a cancelled one, which gives an empty string.
    EXPECT_EQ(path->result(), std::nullopt) << "Closing it answered nothing.";
}

TEST_F(Messages, ReportsWaitForTheEventLoopAndGetTheirTitles)
{
    const LogRecorder log;
    Q_EMIT widgets.signal.show_warning_message("careful");
    Q_EMIT widgets.signal.show_info_message("note");
    Q_EMIT widgets.signal.show_error_message("broken");
    Q_EMIT widgets.signal.show_plain_error_text({"summary", "long"});
    // No summary is given, so the box says "No content" and the error text goes to the log. Its
    // braces come through unchanged, so it is not read as a format pattern.
    Q_EMIT widgets.signal.show_and_print_error_message({.error = "trace {0}"});
    EXPECT_THAT(dialogs.shown(), IsEmpty());
    ASSERT_TRUE(wait_until([&] { return dialogs.shown().size() == 5; }));

    std::vector<std::string> shown;
    for (const auto& dialog : dialogs.shown())
        shown.push_back(dialog.title + "|" + dialog.text + "|" + dialog.details);
    EXPECT_THAT(shown, ElementsAre("Warning|careful|", "Info|note|", "Error|broken|", "Error|summary|long",
                                   "Error|No content|"));
    EXPECT_THAT(log.text(), HasSubstr("ERROR: trace {0}"));
}

TEST_F(Messages, ReportsThatArriveTogetherComeOneAfterAnotherOldestFirst)
{
    const OpenBoxes open;
    Q_EMIT widgets.signal.show_error_message("offline");
    const auto& plugins = app.plugin_manager();
    for (const auto* message : {"first", "second", "third"})
        plugins.show_error(message);
    ASSERT_TRUE(wait_until([&] { return dialogs.shown().size() == 4; }));
    EXPECT_THAT(dialogs.messages(), ElementsAre("offline", "first", "second", "third"));
    EXPECT_THAT(open.counts, ElementsAre(1, 1, 1, 1));
    EXPECT_EQ(dialogs.shown().back().title, "Plugin Error");
}

TEST_F(Messages, AWidgetDeletedInTheMeantimeIsPassedOver)
{
    QWidget kept;
    auto doomed = std::make_unique<QWidget>();
    Q_EMIT widgets.signal.disable_widget(doomed.get());
    Q_EMIT widgets.signal.enable_widget(doomed.get());
    // The request for kept is the last in the queue, so once it is disabled the two for the
    // deleted widget have been dealt with.
    Q_EMIT widgets.signal.disable_widget(&kept);
    doomed.reset();
    EXPECT_TRUE(kept.isEnabled());
    EXPECT_TRUE(wait_until([&] { return !kept.isEnabled(); }));
}

TEST_F(Messages, AWorkersProgressReachesTheDownloadsDialog)
{
    start_worker("download", [&] {
        Q_EMIT widgets.download_signal.started("id", "Client");
        Q_EMIT widgets.download_signal.failed("id", "No route");
    }).wait();
    ASSERT_TRUE(wait_until([&] { return window.download_dialog->isVisible(); }));
    const auto* row = window.download_dialog->row("id");
    EXPECT_EQ(row->name_label->text(), "Client");
    EXPECT_TRUE(wait_until([&] { return row->status_label->text().contains("No route"); }));
}

} // namespace
} // namespace brackwood
