/*
 * Checks the loggers together with the handler that captures lines and the one that prints them.
 * The fixture adds a fresh capture handler for each test and removes it afterwards, so a test can
 * compare the lines it caused.
 */
#include "core_lib/common/pool.hpp"
#include "core_lib/log/capture.hpp"
#include "core_lib/log/console.hpp"
#include "support/expect.hpp"
#include "support/sandbox.hpp"

namespace brackwood {
namespace {

using testing::EndsWith;
using testing::MatchesRegex;

class Log : public testing::Test {
protected:
    // The capture member is already initialised when this body runs.
    Log() { add_log_handler(capture); }
    ~Log() override { remove_log_handler(capture); }

    std::shared_ptr<LogCaptureHandler> capture = std::make_shared<LogCaptureHandler>();
};

TEST_F(Log, GivesWholeLinesFromEightThreadsAndKeepsTheLast5000)
{
    const ScopedVariable plain("NO_COLOR", "1");
    const ScopedVariable unforced("FORCE_COLOR", std::nullopt);
    const auto console = get_colorful_handler();
    add_log_handler(console);
    testing::internal::CaptureStdout();
    main_logger.info("first");
    // Eight threads write 625 lines each, 5000 in all, which pushes "first" out of the capture but
    // not out of the console's 5001 lines.
    run_pool(8, 8, [](std::size_t thread) {
        for (int line = 0; line < 625; ++line)
            core_logger.warning("thread {} line {}", thread, line);
    });
    const auto printed = split(trim(testing::internal::GetCapturedStdout()), '\n');
    remove_log_handler(console);

    const auto kept = capture->get_messages();
    ASSERT_EQ(printed.size(), 5001U);
    // Threads interleave, so the lines are compared without regard to order. The + 1 skips
    // "first".
    EXPECT_EQ(std::multiset(kept.begin(), kept.end()), std::multiset(printed.begin() + 1, printed.end()));
    EXPECT_THAT(kept, testing::Each(MatchesRegex("..:..:..:Launcher.CoreLib:WARNING: thread [0-7] line [0-9]+")));
}

TEST_F(Log, LetsAReceiverLog)
{
    // The receiver logs while a record is being delivered. Its condition keeps it from answering
    // its own answer.
    QObject::connect(&capture->emitter, &LogEmitter::record_emitted, [](const LogRecord& record) {
        if (record.message == "question")
            main_logger.error("answer");
    });
    main_logger.debug("switched off");
    main_logger.info("question");
    EXPECT_THAT(capture->get_messages(), ElementsAre(EndsWith("INFO: question"), EndsWith("ERROR: answer")));
}

TEST_F(Log, ColoursTheConsoleWhenForced)
{
    const ScopedVariable plain("NO_COLOR", "1");
    const ScopedVariable forced("FORCE_COLOR", "");
    // FORCE_COLOR wins over NO_COLOR even when it is empty.
    EXPECT_THAT(console_line({.name = "A", .level = LogLevel::Warning, .message = "text"}),
                EndsWith(":\x1b[92mA:\x1b[33mWARNING\x1b[0m: text\x1b[0m"));
    EXPECT_THAT(console_line({.name = "A", .message = "text", .custom_level = CustomLevel{25, "NOTICE"}}),
                EndsWith(":\x1b[92mA:NOTICE\x1b[0m: text\x1b[0m"));
}

TEST_F(Log, ACustomLevelKeepsItsNameAndNumberButPassesAsTheLevelBelowIt)
{
    main_logger.log_as(LogLevel::Info, CustomLevel{25, "NOTICE"}, "heads up");
    // The standard level decides what passes: 15 goes as Debug and is held back.
    main_logger.log_as(LogLevel::Debug, CustomLevel{15, "VERBOSE"}, "held back");
    main_logger.info("plain");
    EXPECT_THAT(capture->get_messages(), ElementsAre(EndsWith(":NOTICE: heads up"), EndsWith(":INFO: plain")));
    // The custom level does not carry over to the next record.
    EXPECT_EQ(capture->records().at(1).custom_level, std::nullopt);
}

} // namespace
} // namespace brackwood
