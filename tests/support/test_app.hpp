#pragma once

#include "app/themed_app.hpp"
#include "manager/settings/settings_manager.hpp"
#include "support/claim_holder.hpp"
#include "support/default_vendor.hpp"
#include "support/sandbox.hpp"
#include "support/ui_recorder.hpp"

namespace brackwood {

class LauncherMainWindow;

struct TestAppSetup {
    /// By default a temporary folder. Name one to have a second TestApp find what the first left behind.
    fs::path work_dir;
    fs::path game_dir; ///< As given by --game-dir.
    bool debug = false;
    /// Runs once the settings are loaded, before any manager reads them or its own files.
    std::function<void(App&)> prepare;
};

/// The application with its real managers and resources, in English, without a window until `open_window`.
/// No document is loaded and no theme applied until the test does so.
class TestApp : public ThemedApp {
public:
    explicit TestApp(const TestAppSetup& setup = {});
    ~TestApp() override;

    /// Changes a section in memory: `app.configure<GameSettings>([](auto& game) { ... })`.
    template <class Record>
    void configure(const std::invocable<Record&> auto& change)
    {
        settings_manager().update<Record>(change);
    }

    /// What the managers have told and asked the player.
    UiRecorder& ui() { return *ui_; }

    /// Builds and shows the real main window, which from then on answers in place of `ui`.
    LauncherMainWindow& open_window();

    QWidget* main_window() const override { return window_.get(); }
    void load_settings() override;
    void apply_page_bar_settings() override;

private:
    TestApp(const TestAppSetup& setup, std::unique_ptr<TempDir> folder);

    std::unique_ptr<TempDir> folder_;
    const ClaimsOf claims_;
    const QPalette palette_before_;
    std::unique_ptr<UiRecorder> ui_;
    std::optional<DefaultVendor> vendor_;
    std::unique_ptr<QWidget> window_;
};

} // namespace brackwood
