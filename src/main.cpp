#include "app/command_line.hpp"
#include "app/launcher.hpp"
#include "core_lib/common/files.hpp"
#include "core_lib/i18n.hpp"
#include "core_lib/log/capture.hpp"
#include "core_lib/log/console.hpp"
#include "core_lib/platform/arguments.hpp"
#include "core_lib/qt/messagebox.hpp"
#include "manager/settings/settings_manager.hpp"

#include <QTranslator>

namespace brackwood {
namespace {

constexpr int EXIT_NO_WORK_DIR = -1;
constexpr int EXIT_USAGE = 2;

/// In the work directory, held by the launcher that uses it.
constexpr const char* LOCK_FILE_NAME = "launcher.lock";

/// Qt is shown the program's name alone, or it would take words such as "-style" for its own.
struct QtArguments {
    explicit QtArguments(char* program) : words{program, nullptr} {}

    int count = 1;
    std::array<char*, 2> words;
};

void show_error(const std::string& message, QtArguments& qt)
{
    const QApplication bootstrapper(qt.count, qt.words.data());
    QApplication::setApplicationName("Launcher Bootstrapper");
    messagebox::error(nullptr, "Error", to_qt(message));
}

/// Read without writing anything, since another launcher owns the settings.
std::string configured_language(const fs::path& work_dir)
{
    SettingsManager settings(work_dir / "data" / "settings.toml");
    register_launcher_sections(settings);
    try {
        settings.load();
    } catch (const std::exception&) {
        settings.load_defaults(true);
    }
    return settings.get<GeneralSettings>().language;
}

void tell_already_running(const fs::path& work_dir, QtArguments& qt)
{
    const QApplication bootstrapper(qt.count, qt.words.data());
    QApplication::setApplicationName(LAUNCHER_NAME);
    const TranslationManager i18n(executable_path().parent_path() / "resources" / "translations",
                                  configured_language(work_dir));
    QTranslator buttons;
    if (load_qt_texts(buttons, i18n.language()))
        QApplication::installTranslator(&buttons);
    messagebox::warning(nullptr, i18n.translate(tr_key("Already Running")),
                        i18n.translate(tr_key("Brackwood is already running with this folder:\n{path}"),
                                       {{"path", work_dir.string()}}));
}

/// Two launchers that saved the same documents would lose each other's changes, so one holds the work directory.
struct WorkDirClaim {
    /// Absent where there is no lock to be had, as in a folder that cannot be written to: nothing is lost there.
    std::optional<FileLock> lock;
    bool held_elsewhere = false;
};

WorkDirClaim claim_work_dir(const fs::path& work_dir)
{
    try {
        auto lock = FileLock::try_lock(work_dir / LOCK_FILE_NAME);
        const bool held_elsewhere = !lock;
        return {std::move(lock), held_elsewhere};
    } catch (const std::system_error& error) {
        fmt::print(stderr, "Unable to lock the work directory: {}\n", error.what());
        return {};
    }
}

/// Absent once the player has been told why there is none.
std::optional<fs::path> settle_work_dir(const CommandLine& line, QtArguments& qt)
{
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

fs::path settle_game_dir(const CommandLine& line, const fs::path& work_dir)
{
    auto game_dir = line.game_dir ? fs::absolute(*line.game_dir) : work_dir / "game";
    fs::create_directory(game_dir);
    return game_dir;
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
    for (const auto& word : line.unknown)
        fmt::print(stderr, "Unknown argument '{}'\n", word);

    const auto work_dir = settle_work_dir(line, qt);
    if (!work_dir)
        return EXIT_NO_WORK_DIR;
    // Before anything is written, and for as long as the launcher runs.
    const auto claim = claim_work_dir(*work_dir);
    if (claim.held_elsewhere) {
        fmt::print(stderr, "Another launcher is running with the work directory {}.\n", *work_dir);
        tell_already_running(*work_dir, qt);
        return EXIT_SUCCESS;
    }
    const App::Options options{.program_dir = executable_path().parent_path(),
                               .work_dir = *work_dir,
                               .custom_game_dir = settle_game_dir(line, *work_dir),
                               .log_capture_handler = start_logging(line.debug),
                               .debug = line.debug};
    fs::current_path(*work_dir);

    Launcher launcher(qt.count, qt.words.data(), options);
    launcher.exec();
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
