/*
 * Runs the test program. main prepares the process, moves its environment into a temporary home,
 * creates the one QApplication and hands over to GoogleTest. After each test a listener stops the
 * workers, carries out Qt's deferred deletions and lets workers run again, so that one test's
 * leftovers do not reach the next. The environment has to be set before QApplication exists, since
 * Qt picks its platform from it then.
 */
#include "core_lib/common/file_claim.hpp"
#include "core_lib/common/worker.hpp"
#include "core_lib/platform/platform.hpp"
#include "support/expect.hpp"
#include "support/sandbox.hpp"

#include <QApplication>

namespace brackwood {

namespace {

/// Keeps a test away from the developer's own files, keyring, browser, display and network.
void isolate(const fs::path& home)
{
    setenv("HOME", home.c_str(), 1);
    set_claims_folder(home / "temp" / "claims", home);
    fs::permissions(write_file(home / "bin/xdg-open", "#!/bin/sh\n"), fs::perms::owner_all);
    // The stub folder comes first, so its empty xdg-open is found before a real one, while other
    // tools are still found behind it.
    setenv("PATH", fmt::format("{}:{}", home / "bin", environment_variable("PATH").value_or("")).c_str(), 1);
    setenv("XDG_RUNTIME_DIR", home.c_str(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent", 1);
    for (const char* name : {"https_proxy", "http_proxy"})
        setenv(name, "http://127.0.0.1:1", 1);
    for (const char* name : {"no_proxy", "NO_PROXY", "DISPLAY", "WAYLAND_DISPLAY", "XDG_DATA_HOME", "XDG_CONFIG_HOME",
                             "XDG_CURRENT_DESKTOP", "QT_QPA_PLATFORMTHEME", "JAVA_TOOL_OPTIONS"})
        unsetenv(name);
}

/// The offscreen platform remarks on every window that it cannot raise or size.
void print_qt_message(QtMsgType, const QMessageLogContext&, const QString& message)
{
    if (!message.startsWith("This plugin does not support"))
        fmt::print(stderr, "{}\n", message.toStdString());
}

class WorkerReset : public testing::EmptyTestEventListener {
    void OnTestEnd(const testing::TestInfo&) override
    {
        EXPECT_TRUE(stop_workers(30s)) << "A worker ignored the request to stop.";
        // The fixture is already destroyed here, and no event loop may run again to delete what it
        // passed to deleteLater.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        resume_workers();
    }
};

} // namespace

} // namespace brackwood

int main(int argc, char** argv)
{
    brackwood::prepare_process();
    testing::InitGoogleMock(&argc, argv);
    if (GTEST_FLAG_GET(list_tests))
        return RUN_ALL_TESTS();

    // Declared before the application, so the folder is removed only after QApplication has gone.
    const brackwood::TempDir home;
    brackwood::isolate(home.path());
    qInstallMessageHandler(brackwood::print_qt_message);
    const QApplication application(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    // The listener list takes ownership of the object.
    testing::UnitTest::GetInstance()->listeners().Append(new brackwood::WorkerReset);
    return RUN_ALL_TESTS();
}
