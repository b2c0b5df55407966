#pragma once

#include "app/themed_app.hpp"
#include "core_lib/launcher_object.hpp"
#include "core_lib/platform/termination.hpp"
#include "window/main_window.hpp"

#include <QApplication>
#include <QTranslator>

namespace brackwood {

/// The application object. It builds every manager and the main window, and they reach each other only through it.
class Launcher : public QApplication, public ThemedApp, public LauncherObject {
public:
    /// `argc` and `argv` are Qt's and must outlive the object.
    Launcher(int& argc, char** argv, Options options);
    ~Launcher() override;

    /// Loads the documents, shows the window, starts the plugins and runs until the player quits.
    void exec();

    /// Logs whatever escapes from a handler: any operation that it calls may have been patched by a plugin.
    bool notify(QObject* receiver, QEvent* event) override;

    LauncherMainWindow* main_window() const override { return main_window_.get(); }
    void load_settings() override;
    void apply_page_bar_settings() override;

private:
    void quit_on_request();
    void create_managers();
    void create_main_window();
    void set_window_icon();
    void translate_qt_texts();
    void theme_applied() override;

    std::optional<TerminationRequests> termination_requests_;
    bool quit_requested_ = false;
    QTranslator qt_translator_;
    std::unique_ptr<LauncherMainWindow> main_window_;
};

} // namespace brackwood
