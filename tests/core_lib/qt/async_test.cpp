/*
 * Work runs on worker threads while its result or error goes to handlers tied to a QObject
 * context. The tests wait for the worker first and then pump the event loop, so that a delivery
 * still queued gets its chance to run before anything is checked.
 */
#include "core_lib/qt/async.hpp"

#include "support/expect.hpp"

#include <QCoreApplication>

namespace brackwood {
namespace {

TEST(Async, DropsTheResultForAContextThatHasGone)
{
    auto context = std::make_unique<QObject>();
    run_async(
        context.get(), "late", [] { return 1; }, [](int) { ADD_FAILURE(); })
        .wait();
    // The work has already finished here, so only its delivery is left. The context must go before
    // the pump, or the failing handler would run.
    context.reset();
    QCoreApplication::processEvents();
}

TEST(Async, DeliversOnlyTheLatestLoad)
{
    QObject context;
    LatestLoad load(&context);
    std::vector<std::string> seen;
    const auto start = [&](const std::function<std::string()>& work) {
        load.start(
            "load", work, [&](const std::string& result) { seen.push_back(result); },
            [&](const std::exception_ptr& error) { seen.push_back(message_of(error)); });
    };

    start([] { return "stale"; });
    start([] {
        // Superseded while asleep, this load has to be woken by stop_workers; otherwise the test
        // would last an hour.
        this_worker::sleep_for(1h);
        return "asleep";
    });
    start([]() -> std::string { throw ValueError("latest"); });

    ASSERT_TRUE(wait_until([&] { return !seen.empty(); }));
    ASSERT_TRUE(stop_workers());
    // A last pump lets a stale result that is still queued show up in the list.
    QCoreApplication::processEvents();
    EXPECT_THAT(seen, ElementsAre("latest"));
}

TEST(Async, LogsWhatEscapesFromAWorkerOrAHandler)
{
    const LogRecorder log;
    QObject context;
    start_worker("careless", [] { throw ValueError("from the worker"); }).wait();
    run_async(
        &context, "handled", [] {}, [] { throw TypeError("from the handler"); })
        .wait();
    QCoreApplication::processEvents();
    EXPECT_THAT(log.text(),
                testing::AllOf(HasSubstr("ValueError: from the worker"), HasSubstr("TypeError: from the handler")));
}

} // namespace
} // namespace brackwood
