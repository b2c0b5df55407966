/*
 * Runs the launcher as a child process, so that a test can follow its output, close its window and
 * learn its exit status. The constructor builds a chain of sh, an optional setpriv, and env, each
 * replaced by the next, so the process it holds becomes the launcher itself. The output goes to a
 * file that is read anew on each call.
 */
#include "support/running_launcher.hpp"

#include "support/expect.hpp"

#include <iostream>

namespace brackwood {

RunningLauncher::RunningLauncher(const LauncherSetup& setup) : display_(setup.display)
{
    // Into a file, since a pipe that nobody reads would bring the program to a halt.
    const auto log = write_file(folder_ / "output", "").string();
    const auto umask = setup.umask ? fmt::format("umask {:03o}; ", *setup.umask) : std::string();
    // The word after the script becomes $0, here the log, and the rest reaches exec unaltered as
    // "$@". The shell opens the log before setpriv changes the user, who could not enter the
    // owner-only folder. A umask of 18 is written as "umask 022; ".
    std::vector<std::string> command{"sh", "-c", umask + R"(exec "$@" >"$0" 2>&1)", log};
    if (setup.user) {
        const auto id = std::to_string(*setup.user);
        command.insert(command.end(), {"setpriv", "--reuid=" + id, "--regid=" + id, "--clear-groups"});
    }
    command.insert(command.end(), {"env", "NO_COLOR=1"});
    if (display_)
        command.insert(command.end(), {"QT_QPA_PLATFORM=xcb", "DISPLAY=" + display_->name()});
    command.push_back((setup.program.empty() ? build_dir() / "brackwood" : setup.program).string());
    if (!setup.work_dir.empty())
        command.insert(command.end(), {"--work-dir", setup.work_dir.string()});
    command.insert(command.end(), setup.arguments.begin(), setup.arguments.end());
    process_ = spawn_process(command, {.working_dir = setup.current_dir});
}

RunningLauncher::~RunningLauncher()
{
    process_->kill();
    EXPECT_TRUE(wait_for_exit());
    if (testing::Test::HasFailure() || std::uncaught_exceptions() > 0)
        std::cout << "The launcher wrote:\n" << output() << std::endl;
}

std::string RunningLauncher::output() const
{
    return read_file(folder_ / "output");
}

bool RunningLauncher::wait_for_output(std::string_view text) const
{
    const auto written = [&] { return contains_text(output(), text); };
    // The text is looked for again after the wait, which may have ended because the program
    // exited.
    return wait_until([&] { return written() || process_->poll(); }) && written();
}

std::optional<int> RunningLauncher::wait_for_exit() const
{
    return wait_until([this] { return process_->poll().has_value(); }) ? process_->poll() : std::nullopt;
}

std::optional<int> RunningLauncher::close() const
{
    // Needs a launcher that was given a display, since the pointer is null otherwise.
    display_->close(WINDOW);
    return wait_for_exit();
}

void write_english_settings(const fs::path& work_dir, std::string_view more_sections)
{
    write_file(work_dir / "data" / "settings.toml", fmt::format("[general]\nlanguage = \"en\"\n\n{}\n", more_sections));
}

} // namespace brackwood
