// Measures the built program against what the same work costs without it. A figure over its aim fails nothing.

#include "core_lib/common/data_url.hpp"
#include "core_lib/common/pool.hpp"
#include "core_lib/common/process.hpp"
#include "core_lib/game/profile.hpp"
#include "support/expect.hpp"
#include "support/spyglass.hpp"
#include "window_probe.hpp"
#include "workload.hpp"

#include <unistd.h>

namespace brackwood {
namespace {

using Clock = std::chrono::steady_clock;

// A value equal to its aim counts as met.
void print_row(std::string_view what, const std::string& figures, double value, double aim, std::string_view unit)
{
    fmt::print("{:<38} {:<34} {:>7.2f} {:<3}  aim {:>6.2f}  {}\n", what, figures, value, unit, aim,
               value <= aim ? "met" : "MISSED");
    // Shows the row at once even through a pipe, since the next measurement may take minutes.
    std::fflush(stdout);
}

// The aim bounds the quotient, not the time: 0.5 s against 0.2 s prints 2.50 x, which misses an
// aim of 2. `against` must not be zero.
void print_ratio(std::string_view what, double measured, double against, std::string_view unit, double aim)
{
    print_row(what, fmt::format("{0:.3g} {2} against {1:.3g} {2}", measured, against, unit), measured / against, aim,
              "x");
}

// Every stall is held to the same 100 ms; one of 0.042 s prints as 42.00.
void print_stall(std::string_view what, Seconds stall)
{
    print_row(what, "", stall.count() * 1000, 100, "ms");
}

// Needs at least one run, as an empty list has no middle. Nine runs give the fifth shortest time;
// an even number would give the upper of the two middle ones.
double median_of(int runs, const std::function<Seconds()>& measure)
{
    std::vector<double> times(runs);
    std::ranges::generate(times, [&] { return measure().count(); });
    std::ranges::sort(times);
    return times[times.size() / 2];
}

// The shell's own start is part of the time. A failed command marks the test as failed, but its
// time is still returned.
Seconds time_command(const std::string& shell_line, const fs::path& folder)
{
    const auto started = Clock::now();
    const auto done = run_process({"sh", "-c", shell_line}, {.working_dir = folder});
    EXPECT_EQ(done.exit_code, 0) << done.error;
    return Clock::now() - started;
}

/// A work directory as a player has it before pressing Launch. Its Java leaves a mark as it is started.
class Installation {
public:
    Installation(const VirtualDisplay& display, int profiles, const std::string& java_args = {}) : display_(display)
    {
        // Lives only as long as the constructor, so it is gone before a measured launcher opens
        // the same folder.
        TestApp app({.work_dir = folder_.path()});
        sign_in(app);
        app.configure<GeneralSettings>([](auto& general) { general = {}; });
        app.settings_manager().save();
        app.game_manager().manifest().resolve_manifest(Workload::VERSION);
        app.game_manager().java().register_runtime(write_marking_java());

        Json document = profile_document::get_profile_sample();
        for (int i = 0; i < profiles; ++i) {
            // The hue follows the number and the saturation rises by one after each 360, so
            // profile 360 differs from profile 0 and no two icons are alike.
            const auto icon = bytes_to_data_url(head_picture(QColor::fromHsv(i % 360, 100 + i / 360, 200), 128));
            profile_document::create_profile(
                document, {Workload::VERSION, "custom", java_args, "", icon, fmt::format("World {}", i)});
        }
        write_file(app.profile_manager().default_profile_path(), dump_json(document));
    }

    fs::path game_dir() const { return folder_ / "game"; }
    WindowProbe start() const { return {display_, {build_dir() / "brackwood", "--work-dir", folder_.path()}}; }

    /// Finds the two buttons with a plugin's help, so that the measured runs need no plugin.
    void learn_layout()
    {
        // The constructor saved default general settings, so the default language is the one in
        // which the buttons are labelled.
        const TranslationManager language(build_dir() / "resources/translations", GeneralSettings().language);
        const Spyglass screen(folder_.path(), display_);
        const auto launcher = start();
        // The first button has to be clicked before the second is looked for. Both centres are
        // kept as points on the display, so later launches rely on the window opening in the same
        // place.
        page_button_ = screen.find(to_std(language.translate("Launch Profile")), "PageButton").centre;
        display_.click(page_button_);
        launch_button_ = screen.find(to_std(language.translate("Launch Game")), "QPushButton").centre;
        screen.uninstall();
    }

    struct Launch {
        Seconds time;
        Seconds longest_stall;
    };

    /// From the click to the start of Java.
    Launch launch(const WindowProbe& launcher) const
    {
        // Left over from an earlier run, the report would end the watch below at once, and the
        // mark would date from before the click.
        fs::remove(mark_);
        fs::remove(GameReport::file_in(game_dir()));
        display_.click(page_button_);
        // Gives the page time to open before the click on its button. The pause is outside the
        // measured time.
        this_worker::sleep_for(500ms);
        display_.click(launch_button_);
        // Read from the file system's clock, because it is subtracted from the mark's time of
        // writing.
        const auto clicked = fs::file_time_type::clock::now();
        // The watch goes on until the game's report exists. The script writes the mark before it
        // turns into the real Java, so the mark can be read by then.
        const auto stall = launcher.longest_stall([this] { return is_file(GameReport::file_in(game_dir())); });
        return {fs::last_write_time(mark_) - clicked, stall};
    }

private:
    fs::path write_marking_java() const
    {
        // The redirection of the empty command `:` makes the mark, and `exec` then puts the real
        // Java in the shell's place, with the same process id and its arguments untouched.
        const auto script = fmt::format("#!/bin/sh\n: >'{}'\nexec '{}' \"$@\"\n", mark_, real_java());
        const auto java = write_file(folder_ / "java/bin/java", script);
        fs::permissions(java, fs::perms::owner_all);
        return java;
    }

    const VirtualDisplay& display_;
    TempDir folder_;
    // Has to stay below `folder_`, since members are initialised in the order of their
    // declaration.
    const fs::path mark_ = folder_ / "java-started";
    QPoint page_button_;
    QPoint launch_button_;
};

// Each test gets a fixture of its own, and so a newly published workload and a new display.
class Benchmark : public testing::Test, protected Workload {
protected:
    // Fetches the addresses in `files` into an empty folder, each to the path it would have in a
    // game directory.
    Seconds download_with_curl() const
    {
        const TempDir folder;
        std::string list;
        for (const auto& [url, path] : files)
            list += fmt::format("url = \"{}\"\noutput = \"{}\"\n", url, path);
        write_file(folder / "list", list);
        // Writes out what is still pending, so that the disk work of earlier steps is not charged
        // to curl.
        sync();
        // Without --parallel-immediate it keeps to one connection, waiting for a multiplexing that never comes.
        return time_command("curl --parallel --parallel-max 20 --parallel-immediate --cacert \"$SSL_CERT_FILE\" "
                            "--fail --no-progress-meter --create-dirs --config list",
                            folder.path());
    }

    Seconds hash_with_openssl(const fs::path& game_dir) const
    {
        // Dealt out in turn, so that every core gets as much as the others.
        std::vector<std::string> shares(core_count(), "openssl sha1");
        // With 8 cores, files 0, 8 and 16 go to the first share. Files of one size stand together
        // in the list, so this also spreads the large ones.
        for (std::size_t i = 0; i < files.size(); ++i)
            shares[i % shares.size()] += " " + files[i].second;
        const TempDir folder;
        // Each share becomes one background command, and `wait` holds the shell until the last has
        // ended. The join puts the redirection between shares only, so the last one gets its own.
        // The paths are relative, hence the game directory as working directory.
        const auto script = write_file(folder / "hash", join(shares, " >/dev/null &\n") + " >/dev/null &\nwait\n");
        return time_command(". " + script.string(), game_dir);
    }

    VirtualDisplay display;
};

TEST_F(Benchmark, Start)
{
    const auto start_empty = [&] { return WindowProbe(display, {build_dir() / "empty_window"}); };
    // One installation serves all nine starts. Each program is a temporary, killed before the next
    // one starts.
    const auto start_time = [&](int profiles) {
        const Installation installation(display, profiles);
        return median_of(9, [&] { return installation.start().start_time(); });
    };
    // Two seconds let the work that follows the first paint settle before memory is read.
    const auto at_rest = [](const WindowProbe& program) {
        this_worker::sleep_for(2s);
        return program.resident_mib();
    };

    print_ratio("Start to window shown", start_time(1), median_of(9, [&] { return start_empty().start_time(); }), "s",
                4);
    // Ten times the profiles may take ten times as long, so growth up to linear meets the aim.
    print_ratio("The same, 500 profiles against 50", start_time(500), start_time(50), "s", 10);
    const auto empty_memory = at_rest(start_empty());
    print_ratio("Memory at rest", at_rest(Installation(display, 1).start()), empty_memory, "MiB", 2);
}

TEST_F(Benchmark, Launch)
{
    fmt::print("{} files, {:.0f} MiB, {} cores\n", files.size(), total_mib, core_count());
    Installation installation(display, 1);
    installation.learn_layout();
    const auto curl_time = download_with_curl();
    {
        const auto launcher = installation.start();
        sync();
        this_worker::sleep_for(2s);
        const auto at_rest = launcher.resident_mib();
        // The game directory has no downloads until now, as `learn_layout` only finds the button
        // and never clicks it. This has to stay the first launch.
        const auto first = installation.launch(launcher);
        print_ratio("First launch, against curl", first.time.count(), curl_time.count(), "s", 1.25);
        // The peak counts from the program's start, so a higher mark reached while starting would
        // show here too.
        print_row("Memory during it, above that at rest", "", launcher.peak_mib() - at_rest, 50, "MiB");
        print_stall("Longest stall during it", first.longest_stall);
    }
    sync();
    // Each run starts a new launcher on the game directory that the first launch filled, and
    // openssl reads the same files there.
    print_ratio("Later launch, against openssl",
                median_of(7, [&] { return installation.launch(installation.start()).time; }),
                median_of(7, [&] { return hash_with_openssl(installation.game_dir()); }), "s", 1.5);
}

TEST_F(Benchmark, Flood)
{
    Installation installation(display, 1, "-Dfake.flood=100000");
    installation.learn_layout();
    const auto launcher = installation.start();
    installation.launch(launcher);
    // The launcher reads no faster than it shows, so it is nearly through when the game has ended.
    const auto game = fmt::format("/proc/{}", GameReport::await(installation.game_dir()).pid);
    // The game's entry under /proc disappears with its process, which ends the first watch.
    const auto stall = launcher.longest_stall([&] { return !path_exists(game); });
    // Three more seconds cover the lines still to be shown after the game's end; the row gives the
    // worse of both watches.
    const auto end = Clock::now() + 3s;
    print_stall("Longest stall under 100,000 lines",
                std::max(stall, launcher.longest_stall([&] { return Clock::now() > end; })));
}

} // namespace
} // namespace brackwood
