#pragma once

#include "core_lib/platform/child_process.hpp"
#include "support/default_vendor.hpp"
#include "support/sandbox.hpp"
#include "support/virtual_display.hpp"

namespace brackwood {

struct LauncherSetup {
    /// Given as --work-dir, unless it is empty.
    fs::path work_dir;
    std::vector<std::string> arguments;
    /// Null runs it offscreen, where only a plugin can make it quit.
    const VirtualDisplay* display = nullptr;
    fs::path current_dir;
    /// Runs it as this user instead, which only root may ask for.
    std::optional<unsigned> user;
    /// In place of this process's.
    std::optional<unsigned> umask;
    /// In place of the built program, such as a copy of it beside a picture decoder of the test's own.
    fs::path program;
};

/// The built program in a process of its own, which inherits the test's environment and so reaches a `StandIn`.
/// It is killed if it still runs when this goes, and its output is shown if the test has failed.
class RunningLauncher {
public:
    static constexpr const char* WINDOW = "Brackwood";

    explicit RunningLauncher(const LauncherSetup& setup);
    ~RunningLauncher();
    RunningLauncher(const RunningLauncher&) = delete;
    RunningLauncher& operator=(const RunningLauncher&) = delete;

    Process& process() const { return *process_; }

    /// Standard output and error so far, in one text.
    std::string output() const;
    /// False at once when the program ends without having written it.
    [[nodiscard]] bool wait_for_output(std::string_view text) const;

    /// The exit status as a shell sees it; absent when the program does not end.
    std::optional<int> wait_for_exit() const;
    /// Closes the main window, then waits likewise.
    std::optional<int> close() const;

private:
    const VirtualDisplay* display_;
    DefaultVendor vendor_;
    TempDir folder_;
    std::shared_ptr<Process> process_;
};

/// Writes a work directory's settings.toml: English, followed by `more_sections`.
void write_english_settings(const fs::path& work_dir, std::string_view more_sections = {});

} // namespace brackwood
