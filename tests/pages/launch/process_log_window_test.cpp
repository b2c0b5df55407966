/*
 * Feeds the log window with the output of shell scripts, or of a process that fails on purpose,
 * and checks what it stores, shows, saves and reports. The stored lines hold whole messages, while
 * the viewer and the exit report show long lines cut, so many tests compare the two sides. Output
 * passes through a hook that can replace it, and the token must be concealed before that point.
 * Most tests start a script, wait for the exit callback and then look at the window. Dialogs are
 * answered by a driver, which has to be prepared before the step that opens them.
 */
#include "pages/launch/process_log_window.hpp"

#include "support/dialog_driver.hpp"
#include "support/expect.hpp"
#include "support/stall_meter.hpp"
#include "support/test_app.hpp"

#include <QPushButton>
#include <QScrollBar>
#include <QTextBlock>

namespace brackwood {

// GoogleTest finds this through the namespace of LogLine, so it has to stay outside the unnamed
// namespace below.
void PrintTo(const LogLine& line, std::ostream* stream) // NOLINT(readability-identifier-naming)
{
    *stream << line.type << ": " << line.message;
}

namespace {

/// A saved log or report is no document that the launcher reads back, and may be far larger than one.
std::string read_saved(const fs::path& path)
{
    // Allows up to 1 GiB, far above the 30 MB that the largest test here saves.
    return read_file(path, std::uint64_t{1} << 30U);
}

/// A process that can be neither read nor killed, and ends when the test says so.
struct StubbornProcess : Process {
    std::int64_t pid() const override { return 42; }
    std::optional<int> poll() override { return ended ? std::make_optional(5) : std::nullopt; }
    void kill() override { throw std::runtime_error("Access is denied"); }
    std::optional<std::string> read(Stream stream, std::chrono::milliseconds) override
    {
        // The error stream is at its end from the start, while reading the other one throws.
        return stream == Stream::Error ? std::nullopt : throw std::runtime_error("Broken pipe");
    }

    // Atomic, because the window may poll from another thread while the test sets it.
    std::atomic<bool> ended = false;
};

class GameLog : public testing::Test {
protected:
    ProcessLogWindow& watch(std::shared_ptr<Process> process)
    {
        // Forgets the exit of an earlier process, or await_exit would return at once when a test
        // runs a second script.
        exit_code.reset();
        const auto note_exit = [this](const std::string&, int code) { exit_code = code; };
        window = std::make_unique<ProcessLogWindow>(
            app, std::move(process), "id", ProcessLogOptions{.finished_callback = note_exit, .access_token = "s3cret"});
        return *window;
    }

    ProcessLogWindow& start(const std::string& script)
    {
        return watch(spawn_process({"sh", "-c", script}, {app.work_dir()}));
    }

    void run(const std::string& script)
    {
        start(script);
        await_exit();
    }

    void await_exit()
    {
        ASSERT_TRUE(wait_until([&] { return exit_code.has_value(); }));
    }
    void await_lines(std::size_t count)
    {
        // Counts stored entries, not lines on the screen. An entry whose text holds line breaks
        // counts once.
        ASSERT_TRUE(wait_until([&] { return window->lines().size() >= count; }));
    }
    std::string shown() const { return to_std(window->log_output()->toPlainText()); }

    // The whole messages, where shown() gives what the viewer displays. The two are equal only
    // while no line is long enough to be cut.
    std::string stored() const { return join(window->lines() | std::views::transform(&LogLine::message), "\n"); }

    TestApp app;
    DialogDriver dialogs;
    std::optional<int> exit_code;
    // Declared last and so destroyed first, while the app and the exit code that its callback
    // writes to still exist.
    std::unique_ptr<ProcessLogWindow> window;
};

TEST_F(GameLog, KeepsEachLineAsItWasPrintedAfterTheLaunchersNotes)
{
    // The note is added before the window gets to handle any output, so it comes first. Of the
    // output, only the line ending is taken off: spaces and an empty line stay, and an unfinished
    // last line still counts.
    start(R"(printf '  first \r\n\n<b>third</b>\nno ending')").append_message("[launcher warning] early");
    await_exit();
    EXPECT_THAT(window->lines(),
                ElementsAre(LogLine{"launcher", "[launcher warning] early"}, LogLine{"normal", "  first "},
                            LogLine{"normal", ""}, LogLine{"normal", "<b>third</b>"}, LogLine{"normal", "no ending"},
                            LogLine{"launcher", "[launcher] Process exited with code 0."}));
    EXPECT_EQ(shown(), stored());
    EXPECT_EQ(window->status_label->text(), "Process exited with code 0");
    EXPECT_FALSE(window->kill_button->isEnabled());
    EXPECT_THAT(dialogs.shown(), IsEmpty());
}

TEST_F(GameLog, ReportsAnAbnormalExitWithTheLastErrorLines)
{
    run(R"(seq 500 >&2; printf ' \n  second  \n' >&2; exit 1)");
    EXPECT_EQ(window->lines().back().message, "[launcher] Last error: second");
    EXPECT_EQ(dialogs.last().title, "Minecraft Client Error");
    EXPECT_EQ(dialogs.last().text, "Minecraft exited with code 1.");
    // The script writes 500 numbers, a blank line and "second". Without the blank that makes 501
    // lines, and the report keeps the last 500, so it begins at 2.
    EXPECT_THAT(dialogs.last().details, testing::StartsWith("2\n3\n"));
    EXPECT_THAT(dialogs.last().details, testing::EndsWith("\n500\n  second  "));

    // The shell kills itself with signal 9 and writes nothing to stderr, so the report explains
    // the missing message and gives the code.
    run("kill -KILL $$");
    EXPECT_EQ(exit_code, -9);
    EXPECT_EQ(dialogs.last().details, "The client did not write an error message to stderr.\nProcess exit code: -9");
}

TEST_F(GameLog, KillsAGameThatFloodsItWithoutAReport)
{
    // With exec the flooding program takes the place of the shell, so the kill reaches it and
    // leaves no child writing.
    start("echo oops >&2; exec yes");
    // Waits for an error line as well, so that there would be something to report if a kill by the
    // user were treated as a crash.
    ASSERT_TRUE(wait_until([&] { return window->last_error_message() && window->lines().size() > 1000; }));
    window->kill_button->click();
    EXPECT_EQ(window->status_label->text(), "Killing process...");
    await_exit();
    EXPECT_EQ(window->lines().back().message, "[launcher] Process interrupted by user");
    EXPECT_THAT(dialogs.shown(), IsEmpty());
}

TEST_F(GameLog, NotesAFailedReadAndAFailedKillAndStillReportsTheExit)
{
    const auto process = std::make_shared<StubbornProcess>();
    EXPECT_EQ(watch(process).status_label->text(), "Running (PID 42)");
    await_lines(1);
    window->kill_button->click();
    EXPECT_EQ(stored(), "[launcher] Unable to read process output: Broken pipe\n"
                        "[launcher] Unable to kill process: Access is denied");
    EXPECT_EQ(window->status_label->text(), "Unable to kill process");
    // The kill failed, so the button has to be usable for another try.
    EXPECT_TRUE(window->kill_button->isEnabled());

    // Although no output could be read, the exit is still noticed by polling and reported with its
    // code.
    process->ended = true;
    await_exit();
    EXPECT_EQ(dialogs.last().text, "Minecraft exited with code 5.");
}

TEST_F(GameLog, FinishesWhileAChildOfTheGameHoldsThePipes)
{
    const auto hold = write_file(app.work_dir() / "hold", "");
    // The child in the background inherits the pipes and keeps them open after the shell has
    // exited. A window that waited for the end of the output would not finish until the child did.
    run("(while [ -e hold ]; do sleep 0.05; done; seq 100000; touch unblocked) & echo last");
    EXPECT_EQ(stored(), "last\n[launcher] Process exited with code 0.");

    fs::remove(hold);
    // The child writes about 589 KB, more than a pipe usually holds, so it gets as far as the
    // marker file only if its writes do not block for good.
    EXPECT_TRUE(wait_until([&] { return is_file(app.work_dir() / "unblocked"); }));
}

TEST_F(GameLog, HoldsAFloodBackInsteadOfQueueingIt)
{
    const auto& process = start("seq 200000").process;
    // This thread handles no events while it sleeps, so nothing is taken in for display. The
    // script has about 1.3 MB to write and must still be stuck in the middle of it.
    std::this_thread::sleep_for(500ms); // Only the absence of progress can be shown, and only by waiting.
    EXPECT_EQ(process->poll(), std::nullopt);
    await_exit();
    // The very last entry is the exit note, so the last printed number is the one before it.
    EXPECT_EQ(window->lines().at(window->lines().size() - 2).message, "200000");
}

std::string cut_mark(std::size_t count, const std::string& button = "Save Log")
{
    // The text that stands in for the rest of a cut line. The viewer names one button and the exit
    // report another.
    return fmt::format(" … {} more characters ({} keeps the whole line)", count, button);
}

/// Has the next exit report saved to `file`, and closed. `looked` sees the report first.
void save_report_to(DialogDriver& dialogs, const fs::path& file, const std::function<void()>& looked = {})
{
    dialogs.choose({file});
    // Call this before the game exits, since the driver acts when the dialog opens. The callback
    // is captured by value because it runs after this function has returned.
    dialogs.drive<QDialog>([looked](QDialog& report) {
        if (looked)
            looked();
        for (auto* button : report.findChildren<QPushButton*>()) {
            if (button->text() == "Save Report")
                button->click();
        }
        report.accept();
    });
}

TEST_F(GameLog, ShowsHundredsOfVeryLongLinesCutAtOnceAndKeepsThemWholeEverywhereElse)
{
    std::size_t longest_hooked = 0;
    app.process_log_hooks().output.set_target([&](auto& log, const auto& source, const auto& text) {
        longest_hooked = std::max(longest_hooked, text.value_or("").size());
        return process_log_output(log, source, text);
    });
    const std::string script = R"(awk 'BEGIN { s = "x"; while (length(s) < 99996) s = s s; s = substr(s, 1, 99996);)"
                               R"( for (i = 1; i <= 300; i++) printf "%03d:%s\n", i, s > "/dev/stderr"; exit 1 }')";
    const StallMeter stalls;
    const auto began = std::chrono::steady_clock::now();
    std::int64_t longest_stall_ms = 0;
    std::chrono::steady_clock::duration took{};
    const auto report_file = app.work_dir() / "report.txt";
    // Both times are taken when the report opens, before the saving below can add to them.
    save_report_to(dialogs, report_file, [&] {
        longest_stall_ms = stalls.longest_ms();
        took = std::chrono::steady_clock::now() - began;
    });
    // The window is shown so that the cost of drawing the lines is part of what is measured.
    start(script).show();
    await_exit();

    RecordProperty("longest_stall_ms", static_cast<int>(longest_stall_ms));
    RecordProperty("all_shown_after_ms", static_cast<int>(took / 1ms));
#ifdef NDEBUG
    EXPECT_LT(longest_stall_ms, 100);
    EXPECT_LT(took, 5s);
#else // Unoptimised, and perhaps under the sanitizers.
    EXPECT_LT(longest_stall_ms, 400);
#endif
    // The 300 printed lines, the exit note and the note with the last error.
    ASSERT_EQ(window->lines().size(), 302);
    const auto line = [](int number) { return fmt::format("{:03}:{}", number, std::string(99'996, 'x')); };
    // Each line is a number of three digits, a colon and 99996 more characters, 100000 in all. The
    // view keeps 2000 of them, which are the 4 at the front and 1996 others, so the mark counts
    // 98000.
    EXPECT_EQ(window->lines()[299].message, line(300));
    EXPECT_EQ(longest_hooked, 100'000);
    const auto* log = window->log_output();
    ASSERT_EQ(log->blockCount(), 302);
    const auto shown_line = [](int number, const std::string& button) {
        return fmt::format("{:03}:{}", number, std::string(1'996, 'x')) + cut_mark(98'000, button);
    };
    EXPECT_EQ(log->document()->findBlockByNumber(299).text(), to_qt(shown_line(300, "Save Log")));

    const auto report = split(dialogs.shown().at(0).details, '\n');
    ASSERT_EQ(report.size(), 300);
    EXPECT_EQ(report.front(), shown_line(1, "Save Report"));
    EXPECT_EQ(report.back(), shown_line(300, "Save Report"));
    std::string whole;
    for (int number = 1; number <= 300; ++number)
        whole += line(number) + '\n';
    // Compared inside EXPECT_TRUE, because a failure would otherwise print two texts of 30 MB
    // each.
    EXPECT_TRUE(read_saved(report_file) == whole);
    EXPECT_EQ(dialogs.last().text, "Report saved to " + report_file.string());

    const auto file = app.work_dir() / "whole.txt";
    dialogs.choose({file});
    window->save_log();
    EXPECT_TRUE(read_saved(file) == stored() + "\n");
}

TEST_F(GameLog, CutsEachLongLineOfAMessageAtACharacter)
{
    // Exactly 2000 characters is the longest line shown whole, and one more brings the mark.
    const std::string wide(2'000, 'x');
    // Each of these characters takes three bytes in UTF-8. The limit counts characters, so 2003 of
    // them lose 3, and no character is split.
    const auto chinese = [](int count) {
        std::string text;
        for (int i = 0; i < count; ++i)
            text += "遊";
        return text;
    };
    const std::vector<std::pair<std::string, std::string>> shown_forms{
        {wide, wide},
        {wide + "y", wide + cut_mark(1)},
        {chinese(2'003), chinese(2'000) + cut_mark(3)},
        {"short\n" + wide + "\n\n" + wide + "zz\nend", "short\n" + wide + "\n\n" + wide + cut_mark(2) + "\nend"},
    };
    run("echo " + wide + wide + " >&2; exit 1");
    EXPECT_EQ(dialogs.last().details, wide + cut_mark(2'000, "Save Report"));
    EXPECT_THAT(shown(), HasSubstr(wide + cut_mark(2'000) + "\n"));

    for (const auto& [message, form] : shown_forms) {
        window->append_message(message);
        EXPECT_THAT(shown(), testing::EndsWith("\n" + form)) << message.substr(0, 20);
        // Only the view is cut, and the stored line stays whole.
        EXPECT_EQ(window->lines().back().message, message);
    }
    const auto before = shown();
    // A viewer put in later is filled from the stored lines and has to cut them in the same way.
    window->set_output_widget({new QPlainTextEdit});
    EXPECT_TRUE(shown() == before);
}

TEST_F(GameLog, FollowsTheEndBeforeItsWindowIsFirstShown)
{
    run("seq 3000");
    const auto* bar = window->log_output()->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    EXPECT_EQ(bar->value(), bar->maximum());

    // A window laid out anew changes the range with no line written, and the view stays at the end.
    window->show();
    for (const QSize size : {QSize(600, 300), QSize(700, 500), QSize(500, 200)}) {
        window->resize(size);
        // The new size takes effect on the scroll range only when the layout events have been
        // handled.
        QCoreApplication::processEvents();
        EXPECT_EQ(bar->value(), bar->maximum()) << size.height();
    }
}

TEST_F(GameLog, TrimsTheViewerAsItTrimsTheLinesAndKeepsThePlayersPlace)
{
    // Turns two of the printed lines into single entries of three lines each. The viewer must then
    // remove more lines than entries when it trims. The 5 lies in the part that is removed, and
    // the 50000 in the part that is kept.
    app.process_log_hooks().output.set_target([](auto& log, const auto& source, const auto& text) {
        if (text == "5" || text == "50000")
            return std::vector<LogLine>{{"trace", *text + "\n  at two\n  at three"}};
        return process_log_output(log, source, text);
    });
    // Pauses before the line that goes over the limit, so that the test can scroll first.
    start("seq 100000; while [ ! -e more ]; do sleep 0.05; done; echo 100001").show();
    await_lines(MAX_LOG_LINES);
    // Moves away from the end, so the view should stop following new output and hold its place.
    window->log_output()->verticalScrollBar()->setValue(60'000);
    const auto top_line = [&] { return window->log_output()->cursorForPosition({1, 5}).block().text(); };
    const auto place = top_line();

    write_file(app.work_dir() / "more", "");
    await_exit();
    // 100000 lines, one more and the exit note make 100002. Removing 10000 and adding the notice
    // gives 90003.
    ASSERT_EQ(window->lines().size(), 90'003);
    EXPECT_EQ(window->lines().front().type, "truncated");
    EXPECT_THAT(window->lines().front().message,
                testing::MatchesRegex(R"(\[launcher\] Log truncated at [0-9-]{10}T[0-9:]{8}[+-][0-9:]{5}; )"
                                      R"(10000 older lines removed\.)"));
    EXPECT_TRUE(shown() == stored());
    // The scroll value has to change when lines above it go, so the text at the top is compared
    // instead.
    EXPECT_EQ(top_line(), place);
}

TEST_F(GameLog, TrimsByTheSizeOfItsLinesWhereVeryLongOnesWouldFillTheMemory)
{
    auto& log = watch(std::make_shared<StubbornProcess>());
    const std::size_t line_length = 100'000;
    // A hundred lines more than the limit can hold, yet far fewer entries than the limit on lines,
    // so only the size can cause the trimming.
    const auto count = MAX_LOG_BYTES / line_length + 100;
    for (std::size_t number = 0; number < count; ++number)
        log.append_message(fmt::format("{:06} {}", number, std::string(line_length, 'x')));

    std::size_t bytes = 0;
    for (const auto& line : log.lines())
        bytes += line.message.size();
    EXPECT_LE(bytes, MAX_LOG_BYTES);
    // Trimming must also not throw away far more than it needs to.
    EXPECT_GT(bytes, MAX_LOG_BYTES / 2);
    ASSERT_EQ(log.lines().front().type, "truncated");
    // The notice is an entry itself but none of the appended lines, so it is left out of the
    // count.
    const auto kept = log.lines().size() - 1;
    EXPECT_THAT(log.lines().front().message, HasSubstr(fmt::format("; {} older lines removed.", count - kept)));
    EXPECT_TRUE(log.lines().back().message.starts_with(fmt::format("{:06} ", count - 1)));
    // Six digits and a space stand before the 100000 characters.
    EXPECT_EQ(log.lines().back().message.size(), line_length + 7);
}

TEST_F(GameLog, ShowsAndSavesNoToken)
{
    run("echo '(Session ID is token:s3cret:uuid)'; echo s3cret >&2; exit 1");
    // The token was the whole error line, and its placeholder still counts as an error message to
    // show.
    EXPECT_EQ(dialogs.last().details, "<access token>");
    const auto file = app.work_dir() / "記錄.txt";
    dialogs.choose({file});
    window->save_log_button->click();

    EXPECT_EQ(dialogs.last().text, "Log output saved to " + file.string());
    EXPECT_EQ(read_saved(file), shown() + "\n");
    EXPECT_THAT(shown(), HasSubstr("(Session ID is token:<access token>:uuid)"));
    EXPECT_THAT(shown(), Not(HasSubstr("s3cret")));
}

TEST_F(GameLog, ShowsNoPieceOfATokenInALineLongerThanItsCut)
{
    // The fixture's token is "s3cret": any piece of it, cut anywhere, holds "s3" or "3c".
    const auto no_piece = AllOf(Not(HasSubstr("s3")), Not(HasSubstr("3c")));
    std::string hooked;
    app.process_log_hooks().output.set_target([&](auto& log, const auto& source, const auto& text) {
        hooked += text.value_or("") + '\n';
        return process_log_output(log, source, text);
    });
    const LogRecorder launcher_log;
    const auto report_file = app.work_dir() / "report.txt";
    save_report_to(dialogs, report_file);
    // Straddling the cut at 1 MiB by each amount, ending just at it, and beginning a line twice as long.
    const std::string script =
        R"(awk 'BEGIN { s = "x"; while (length(s) < 2097152) s = s s; cut = 1048576;)"
        R"( for (past = 0; past <= 6; past++) { line = substr(s, 1, cut - 6 + past) "s3cret" "x"; print line;)"
        R"( print line > "/dev/stderr" } print substr(s, 1, cut - 6) "s3cret" > "/dev/stderr";)"
        R"( print "s3cret" s > "/dev/stderr"; exit 1 }')";
    // With past at 2, the token has four characters before the cut and two after it, so neither
    // piece alone would match the whole token.
    run(script);

    const auto file = app.work_dir() / "log.txt";
    dialogs.choose({file});
    window->save_log();
    const auto saved = read_saved(file);
    std::size_t concealed = 0;
    for (auto at = saved.find("<access token>"); at != std::string::npos; at = saved.find("<access token>", at + 1))
        ++concealed;
    // Seven straddling lines on each of the two streams make 14. The line ending at the cut and
    // the one that begins with the token go to stderr only.
    EXPECT_EQ(concealed, 16);
    EXPECT_THAT(saved, no_piece);
    EXPECT_THAT(shown(), no_piece);
    EXPECT_THAT(hooked, no_piece);
    EXPECT_THAT(dialogs.shown().at(0).details, no_piece);
    EXPECT_THAT(read_saved(report_file), no_piece);
    EXPECT_THAT(launcher_log.text(), no_piece);
}

TEST_F(GameLog, SaysSoWhenThereIsNothingToSaveOrTheDiskIsFull)
{
    // Stays alive and silent, so the log is empty while the first cases run.
    start("while [ -e launcher_profiles.json ]; do sleep 0.05; done");
    // No file was chosen beforehand, which acts as a cancelled file dialog.
    window->save_log();
    EXPECT_THAT(dialogs.messages(), IsEmpty()) << "Cancelled.";

    dialogs.choose({app.work_dir() / "empty.txt"});
    window->save_log();
    EXPECT_EQ(dialogs.last().text, "Log output is empty. No need to save it.");
    EXPECT_FALSE(path_exists(app.work_dir() / "empty.txt"));

    window->append_message("a line");
    // On Linux every write to this device fails as if the disk were full.
    dialogs.choose({"/dev/full"});
    dialogs.answer(QMessageBox::Yes);
    window->save_log();
    EXPECT_THAT(dialogs.last().text, testing::StartsWith("Unable to save log file: "));

    save_report_to(dialogs, "/dev/full");
    run("echo oops >&2; exit 3");
    EXPECT_THAT(dialogs.last().text, testing::StartsWith("Unable to save the report: "));
}

TEST_F(GameLog, CallsTheOutputHookOnceALineAndFallsBackWhenItFails)
{
    const LogRecorder log;
    // A call without text marks the end of a stream. Each stream gets one, and the one for stderr
    // is dropped here along with its lines.
    app.process_log_hooks().output.set_target([](auto&, const std::string& source, const auto& text) {
        if (text == "fails")
            throw ValueError("no");
        if (text == "dropped" || source == "stderr")
            return std::vector<LogLine>{};
        return std::vector<LogLine>{{"a", text.value_or("end")}, {"b", source}};
    });
    run(R"(printf 'dropped\ndoubled\nfails\n')");
    // The first line gives nothing, the second gives two entries, and the third comes through raw
    // because the hook threw. Then the end of stdout gives two more. The exit note is the
    // launcher's own and does not pass through the hook.
    EXPECT_EQ(stored(), "doubled\nstdout\nfails\nend\nstdout\n[launcher] Process exited with code 0.");
    EXPECT_THAT(log.text(), HasSubstr("Process log output hook failed; displaying raw output."));
}

TEST_F(GameLog, KeepsItsOwnViewerWhenTheHookGivesNoneAndFillsALaterOne)
{
    const LogRecorder log;
    // Set before the script starts, because the window asks for its viewer while it is being
    // built.
    app.process_log_hooks().create_widget.set_target([](auto&) { return LogViewer{}; });
    run("echo hello");
    EXPECT_THAT(log.text(), HasSubstr("Process log widget hook failed; keeping the default viewer."));
    EXPECT_EQ(shown(), stored());

    const QPointer previous = window->log_output();
    window->set_output_widget({new QPlainTextEdit});
    // The pointer turns null when the replaced viewer is deleted, which may happen only once
    // events are handled.
    EXPECT_TRUE(wait_until([&] { return previous.isNull(); }));
    // A new QPlainTextEdit can be edited, so the window itself has to make it read-only.
    EXPECT_TRUE(window->log_output()->isReadOnly());
    EXPECT_EQ(shown(), stored());
}

} // namespace
} // namespace brackwood
