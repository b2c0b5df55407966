/*
 * Turns the command line into a running launcher. The work directory is settled first, because the
 * claim on it, the default game directory and the launcher's options all build on it; the claim
 * then comes before the game directory and the log handlers. A settling step that cannot go on
 * tells the player itself and hands back an empty value, which run() turns into an exit status,
 * while exceptions end in main().
 */
#include "app/command_line.hpp"
#include "app/launcher.hpp"
#include "app/work_dir_claim.hpp"
#include "core_lib/common/files.hpp"
#include "core_lib/log/capture.hpp"
#include "core_lib/log/console.hpp"
#include "core_lib/platform/arguments.hpp"

namespace brackwood {
namespace {

constexpr int EXIT_USAGE = 2;

/// Absent once the player has been told why there is none.
std::optional<fs::path> settle_work_dir(const CommandLine& line, QtArguments& qt)
{
    // A directory given on the command line wins over the debug choice and has to exist already;
    // unlike the default one below, it is not created.
    if (line.work_dir) {
        if (is_folder(*line.work_dir))
            return fs::canonical(*line.work_dir);
        fmt::print(stderr, "Work directory '{}' does not exist.\n", *line.work_dir);
        show_error(fmt::format("Specified work directory \"{}\" does not exist or is not a directory.", *line.work_dir),
                   qt);
        return std::nullopt;
    }
    if (line.debug)
        return fs::current_path();
    try {
        const auto folder = user_data_dir() / LAUNCHER_DIR_NAME;
        fs::create_directories(folder);
        return fs::canonical(folder);
    } catch (const std::exception& error) {
        fmt::print(stderr, "Failed to get application directory: {}\n", error.what());
        show_error("Unable to get application directory. Try specifying 'work_dir' argument.", qt);
        return std::nullopt;
    }
}

/// Absent once the player has been told why it cannot be made: it is the first thing that the launcher writes, so a
/// work directory that cannot be written stops the launcher here.
std::optional<fs::path> settle_game_dir(const CommandLine& line, const App& folders, QtArguments& qt)
{
    // Made absolute here because run() changes the current directory later: `games`, given in a
    // shell at /srv/play, has to stay /srv/play/games.
    auto game_dir = line.game_dir ? fs::absolute(*line.game_dir) : folders.default_game_dir();
    try {
        // Makes the last folder of the path alone. One that exists already is no error, but a
        // missing parent throws, and the player is then told about the parent.
        fs::create_directory(game_dir);
        return game_dir;
    } catch (const fs::filesystem_error& error) {
        fmt::print(stderr, "Unable to make the game directory: {}\n", error.what());
        tell_folder_unusable(folders, qt, game_dir.parent_path(), error.code());
        return std::nullopt;
    }
}

std::shared_ptr<LogCaptureHandler> start_logging(bool debug)
{
    auto capture = std::make_shared<LogCaptureHandler>();
    set_log_level(debug ? LogLevel::Debug : LogLevel::Info);
    add_log_handler(get_colorful_handler());
    add_log_handler(capture);
    return capture;
}

int run(const CommandLine& line, QtArguments qt)
{
    if (line.help) {
        fmt::print("{}", help_text());
        return EXIT_SUCCESS;
    }
    // Unknown words are named on the error stream and otherwise ignored; they do not stop the
    // start.
    for (const auto& word : line.unknown)
        fmt::print(stderr, "Unknown argument '{}'\n", word);

    const auto work_dir = settle_work_dir(line, qt);
    if (!work_dir)
        return EXIT_NO_WORK_DIR;
    App::Options options{.program_dir = executable_path().parent_path(), .work_dir = *work_dir};
    const UnstartedApp folders(options);
    // Before anything is written, and for as long as the launcher runs.
    const auto claim = WorkDirClaim::take(folders, qt);
    if (const auto status = claim.refusal())
        return *status;
    const auto game_dir = settle_game_dir(line, folders, qt);
    if (!game_dir)
        return EXIT_FAILURE;
    options.custom_game_dir = *game_dir;
    options.log_capture_handler = start_logging(line.debug);
    options.debug = line.debug;
    fs::current_path(*work_dir);

    Launcher launcher(qt.count, qt.words.data(), options);
    launcher.exec();
    // The event loop's own result is not passed on, so the status is success however the loop
    // ended.
    return EXIT_SUCCESS;
}

} // namespace
} // namespace brackwood

int main(int argc, char** argv)
{
    using namespace brackwood;
    prepare_process();
    try {
        return run(parse_command_line(program_arguments(argc, argv)), QtArguments(argv[0]));
    } catch (const UsageError& error) {
        fmt::print(stderr, "{}brackwood: error: {}\n", usage_text(), error.what());
        return EXIT_USAGE;
    } catch (...) {
        fmt::print(stderr, "{}\n", error_report());
        return EXIT_FAILURE;
    }
}
