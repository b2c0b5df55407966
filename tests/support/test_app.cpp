/*
 * Assembles the application from its real managers over a temporary or a named work folder, and
 * takes it apart again. The widget manager and its recorder come first, then the settings, and
 * then the managers that are built from them. The destructor stops the workers before it destroys
 * what they may use, and puts back the palette, style sheet and log handlers, which are shared by
 * the whole process.
 */
#include "support/test_app.hpp"

#include "app/settings_startup.hpp"
#include "core_lib/common/worker.hpp"
#include "core_lib/log/capture.hpp"
#include "manager/accounts/account_manager.hpp"
#include "manager/profiles/profile_manager.hpp"
#include "manager/widget/widget_manager.hpp"
#include "python/managers.hpp"
#include "window/main_window.hpp"

#include <QApplication>
#include <gtest/gtest.h>

namespace brackwood {
namespace {

// The sections must be registered before either path fills them. An existing file keeps its own
// language.
void load_settings_in_english(SettingsManager& settings)
{
    register_launcher_sections(settings);
    if (is_file(*settings.path())) {
        settings.load();
        return;
    }
    settings.load_defaults();
    settings.set(GeneralSettings{.language = "en"});
}

} // namespace

TestApp::TestApp(const TestAppSetup& setup) : TestApp(setup, std::make_unique<TempDir>()) {}

// The base class is built before the members, so it reads the folder's path before the pointer
// moves into `folder_`. That is why the folder arrives as a parameter.
TestApp::TestApp(const TestAppSetup& setup, std::unique_ptr<TempDir> folder)
    : ThemedApp({.program_dir = build_dir(),
                 .work_dir = setup.work_dir.empty() ? folder->path() : setup.work_dir,
                 .custom_game_dir = setup.game_dir,
                 .log_capture_handler = std::make_shared<LogCaptureHandler>(),
                 .debug = setup.debug}),
      folder_(std::move(folder)), claims_(work_dir()), palette_before_(QApplication::palette())
{
    add_log_handler(options_.log_capture_handler);
    fs::create_directories(default_game_dir());

    managers_.widget = std::make_shared<WidgetManager>();
    // Made before the other managers, so that it also records what they say while they load.
    ui_ = std::make_unique<UiRecorder>(widget_manager());
    managers_.settings = python::make_settings_manager(root_settings_dir());
    load_settings_in_english(settings_manager());
    if (setup.prepare)
        setup.prepare(*this);
    managers_.i18n = python::make_translation_manager(resources_dir() / "translations",
                                                      settings_manager().get<GeneralSettings>().language);
    managers_.profile = python::make_profile_manager(*this);
    managers_.account = python::make_account_manager(*this);
    managers_.game = python::make_game_manager(*this);
    managers_.plugin = python::make_plugin_manager(*this);
}

TestApp::~TestApp()
{
    EXPECT_TRUE(stop_workers(std::chrono::seconds(60))) << "A worker ignored the request to stop.";
    window_.reset();
    // Objects given to deleteLater would wait for an event loop; this deletes them while the
    // managers still exist.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // While the work directory and the workers' stop request still stand.
    managers_.plugin.reset();
    managers_.game.reset();
    managers_.account.reset();
    managers_.profile.reset();
    resume_workers();

    remove_log_handler(options_.log_capture_handler);
    qApp->setStyleSheet({});
    QApplication::setPalette(palette_before_);
}

LauncherMainWindow& TestApp::open_window()
{
    // The recorder answers as soon as a question is emitted, which would leave the window none to
    // answer.
    ui_->stop_answering();
    vendor_.emplace();
    window_ = python::make_main_window(*this);
    window_->resize(800, 600);
    window_->show();
    return static_cast<LauncherMainWindow&>(*window_);
}

void TestApp::load_settings()
{
    brackwood::load_settings(settings_manager());
}

void TestApp::apply_page_bar_settings()
{
    if (window_)
        static_cast<LauncherMainWindow&>(*window_).apply_page_bar_settings();
}

} // namespace brackwood
