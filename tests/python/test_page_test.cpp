#include "manager/plugins/plugin_manager.hpp"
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

        printed = []
        page.signals.set_output.connect(printed.append)
        page.run_test()
        wait_until(page.button.isEnabled)
        equal(printed, [page.output.toPlainText()])
        assert printed[0].startswith("Arguments: ")
    )py");
    app.plugin_manager().shutdown_plugins();
}

} // namespace
} // namespace brackwood
