#include "manager/plugins/plugin_manager.hpp"
#include "support/dialog_driver.hpp"
#include "support/fake_vendor.hpp"
#include "support/python_session.hpp"

namespace brackwood {
namespace {

TEST(DeveloperPageFromPython, APluginReadsTheSelectionAndRunsAStep)
{
    StandIn stand_in;
    FakeVendor vendor(stand_in);
    vendor.publish({.id = "1.21"});
    TestApp app({.debug = true});
    app.open_window();

    PythonSession python(app);
    python.run(R"py(
        page = context.get_instance("main_window.test_page")
        wait_until(lambda: page.ver_dropdown.count() > 0)
        equal(page.get_selected_version(), "1.21")
        equal(page.redownload_files([]), (True, []))
        from concurrent.futures import ThreadPoolExecutor
        calls = page.get_selected_version, page._get_selected_version_unsafe, lambda: page.redownload_files([])
        answers = [ThreadPoolExecutor().submit(call) for call in calls]
        wait_until(lambda: all(answer.done() for answer in answers))
        equal([answer.result() for answer in answers], ["1.21", "1.21", (True, [])])

        import threading
        for slot, key, shown in [(page.get_selected_ver, "version", "1.21"), (page.get_selected_type, "type", "release")]:
            request = {"event": threading.Event()}
            slot(request)
            equal((request[key], request["event"].is_set()), (shown, True))
        unawaited = {}
        page.get_selected_type(unawaited)
        equal(unawaited, {"type": "release"})
        with raises(TypeError, "a dict or a SelectionRequest"):
            page.get_selected_ver(["event"])
        # As a step asks, from a thread of its own, which reads the answer as soon as the event is set.
        seen = {}
        def ask(signal, key):
            request = {"event": threading.Event()}
            signal.emit(request)
            seen[key] = request[key] if request["event"].wait(10) else "no answer"
        for signal, key in [(page.signals.get_selected_ver, "version"), (page.signals.get_selected_type, "type")]:
            threading.Thread(target=ask, args=(signal, key)).start()
        wait_until(lambda: len(seen) == 2)
        equal(seen, {"version": "1.21", "type": "release"})

        printed = []
        page.signals.set_output.connect(printed.append)
        page.run_test()
        wait_until(page.button.isEnabled)
        equal(printed, [page.output.toPlainText()])
        assert printed[0].startswith("Arguments: ")
    )py");
    app.plugin_manager().shutdown_plugins();
}

TEST(DeveloperPageFromPython, EveryStepNamesTheVersionWhoseDocumentCannotBeUsedEachTime)
{
    StandIn stand_in;
    FakeVendor vendor(stand_in);
    vendor.publish({.id = "1.21"});
    vendor.publish({.id = "no-main", .edit = [](Json& document) { document.erase("mainClass"); }});
    const auto gone = vendor.publish({.id = "gone"});
    stand_in.disturb(gone.manifest.url, [](Reply& reply) { reply.status = 404; });
    const DialogDriver dialogs;
    const LogRecorder log;
    TestApp app({.debug = true});
    app.open_window();

    PythonSession python(app);
    python.run(R"py(
        page = context.get_instance("main_window.test_page")
        wait_until(lambda: page.ver_dropdown.count() == 3)
        shown = []
        app.widget_manager.signal.show_error_message.connect(shown.append)
        steps = [(page.run_test, page.button), (page.run_download_client, page.button_2),
                 (page.run_download_libraries, page.button_3), (page.download_assets, page.button_5),
                 (page.parse_argument, page.button_6), (page.launch_game, page.button_7)]
        for version, reason in [("no-main", "Invalid manifest for version no-main"), ("gone", "404")]:
            page.ver_dropdown.setCurrentText(version)
            for _ in range(2):
                equal(page.manifest_mgr.get_cached_version_manifest(version), None)
                for start, button in steps:
                    start()
                    wait_until(button.isEnabled)
                    app.processEvents()
            equal(len(shown), 2 * (1 + len(steps)))
            for message in shown:
                assert message.startswith(f"The version manifest of {version} could not be used: "), message
                assert reason in message, message
            shown.clear()
    )py");
    // The box names the version; why its document is refused is in the log.
    EXPECT_THAT(log.text(), HasSubstr("Invalid manifest for version no-main: it has neither a mainClass"));
    app.plugin_manager().shutdown_plugins();
}

TEST(DeveloperPageFromPython, AManifestWithoutVersionsLeavesTheListsEmptyAndSaysWhyInTheLog)
{
    StandIn stand_in;
    const FakeVendor vendor(stand_in);
    LogRecorder log;
    TestApp app({.debug = true});
    app.open_window();

    PythonSession python(app);
    python.run(R"py(
        page = context.get_instance("main_window.test_page")
        page.load_all_version()
    )py");
    for (const auto* what : {"version types", "versions"}) {
        const auto line = fmt::format("Unable to list the {} of the version manifest: No version section", what);
        EXPECT_TRUE(wait_until([&] { return log.text().find(line) != std::string::npos; })) << log.text();
    }
    python.run(R"py(
        equal((page.ver_type_dropdown.count(), page.ver_dropdown.count()), (0, 0))
    )py");
    EXPECT_THAT(log.text(), Not(HasSubstr("Unhandled error")));
    EXPECT_THAT(app.ui().errors(), IsEmpty());
    app.plugin_manager().shutdown_plugins();
}

using ProgressFromPython = PythonTest;

TEST_F(ProgressFromPython, TheBarFollowsTheValueButOnlySoFar)
{
    python.run(R"py(
        from pages.test import TestPage
        for value, filled, empty, number in [
            (0, 0, 30, "0.0"), (42.5, 12, 18, "42.5"), (99.99, 29, 1, "100.0"), (100, 30, 0, "100.0"),
            (120, 36, 0, "120.0"), (-5, 0, 31, "-5.0"), (1e10, 300, 0, "10000000000.0"), (-1e300, 0, 300, None),
            (float("nan"), 0, 0, "nan"), (float("inf"), 0, 0, "inf"),
        ]:
            text = TestPage.get_progress(value)
            bar, shown = text.split("] ")
            equal((bar.count("█"), bar.count("░"), len(bar)), (filled, empty, 1 + filled + empty))
            assert number is None or shown == number + "%", text
    )py");
}

} // namespace
} // namespace brackwood
