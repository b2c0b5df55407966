#include "core_lib/common/process.hpp"
#include "core_lib/game/asset.hpp"
#include "core_lib/game/library_core.hpp"
#include "core_lib/game/version_info.hpp"
#include "manager/accounts/account_manager.hpp"
#include "manager/game/game_manager.hpp"
#include "manager/game/launch_inputs.hpp"
#include "manager/game/player.hpp"
#include "pages/test/steps.hpp"

namespace brackwood::test_steps {

namespace {

LaunchAccount offline_account()
{
    return {.player_name = "Player",
            .minecraft_uuid = std::string(32, '0'),
            .access_token = "0",
            .user_type = "legacy",
            .xuid = "null"};
}

LaunchAccount online_account(App& app)
{
    const char* missing = "Select a usage account in account page before use online launch.";
    return renewed_launch_account(app.account_manager(), {.no_account = missing, .no_token = missing});
}

/// A launch without a profile, whose files are under the work directory and whose output goes to the page.
class TestLaunch {
public:
    /// `secret` is kept out of all that is printed.
    TestLaunch(App& app, std::string ver, std::string secret)
        : app_(app), game_(app.game_manager()), ver_(std::move(ver)),
          secret_(std::move(secret)), places_{.shared = layout_for(app, ver_),
                                              .game_dir = fs::absolute(app.temp_dir() / "minecraft"),
                                              .launcher_root = fs::absolute(app.work_dir())}
    {}

    void run(const LaunchAccount& account) const
    {
        // A version that inherits from another has nothing to start on before it is merged onto its parents.
        const auto version = game_.manifest().resolve_manifest(ver_);
        if (!version)
            return;
        const auto sections = find_useful_part_in_specific_version_manifest(version->manifest);
        fs::create_directories(places_.game_dir);

        ensure_client_and_libraries(*version);
        ensure_assets(version->manifest);
        const auto placeholders = placeholders_for(*version, account);
        if (const auto java = choose_java(version->manifest))
            play(generate_launch_command(placeholders, sections.main_class, *java, sections.full_args()));
    }

private:
    /// A loader's version runs on the jar of the game that it inherits from.
    void ensure_client_and_libraries(const ResolvedVersionManifest& version) const
    {
        const auto& shared = places_.shared;
        const auto jar = shared.client_jar(version.client_version_id);
        if (!check_core_file_exists_and_verify(version.manifest, jar))
            download_core_file(version.manifest, jar);
        if (!check_full_libraries_exists(version.manifest, shared.libraries_dir(), shared.natives_dir(ver_)))
            download_full_libraries(version.manifest, shared.libraries_dir(), shared.natives_dir(ver_));
    }

    /// The game starts without the assets that fail: it lacks a sound or a texture, no more.
    void ensure_assets(const Json& document) const
    {
        const auto assets_dir = places_.shared.assets_dir();
        if (check_assets_exist(document, assets_dir, places_.launcher_root))
            return;
        const auto row = game_.manifest().create_download_progress_callback("Downloading missing assets");
        try {
            brackwood::download_assets(
                document, assets_dir, places_.launcher_root,
                {.no_hash_check = true, .allow_missing = true, .progress_callback = row.callback});
        } catch (const std::exception& error) {
            Q_EMIT downloads(app_).failed(row.task_id, to_qt(error.what()));
            throw;
        }
        Q_EMIT downloads(app_).finished(row.task_id);
    }

    ArgumentMappings placeholders_for(const ResolvedVersionManifest& version, const LaunchAccount& account) const
    {
        auto placeholders = launch_placeholders(version, account, places_);
        placeholders.version_type = "release";
        placeholders.launcher_version = "0.1";
        placeholders.client_jar_name.reset();
        return placeholders;
    }

    /// Declining the question for an executable launches with the system's Java. Absent when nobody answers.
    std::optional<std::string> choose_java(const Json& document) const
    {
        const auto major = JavaRequirement::of(document).major_version;
        if (!major)
            throw ValueError(fmt::format("Version {} names no major version of Java.", ver_));
        if (auto known = game_.java().get_support_runtime_jvm_executable(*major, true))
            return known;

        const auto chosen =
            app_.widget_manager().ask(java_executable_request(std::to_string(*major)), QUESTION_TIMEOUT);
        if (!chosen) {
            show_error(app_, JAVA_SELECTION_TIMED_OUT);
            return {};
        }
        if (chosen->isEmpty()) {
            print(app_, "Use system environment java.");
            return "java";
        }
        print(app_, fmt::format("Use specified java executable path: {}", *chosen));
        return to_std(*chosen);
    }

    void play(const Words& command) const
    {
        print(app_, "Launch command: " + conceal_token(quoted_list(command), secret_));
        this_worker::throw_if_stopped();
        const auto process = spawn_process(command, {.working_dir = places_.game_dir, .merge_error = true});
        const auto show = [&](std::string line) {
            line.erase(line.find_last_not_of(WHITESPACE) + 1);
            print(app_, conceal_token(line, secret_));
        };
        read_lines(*process, Process::Stream::Output, show, {}, secret_);
    }

    App& app_;
    GameManager& game_;
    const std::string ver_;
    const std::string secret_;
    const LaunchPlaces places_;
};

} // namespace

void parse_argument(App& app, const std::string& ver)
{
    try {
        const auto document = app.game_manager().manifest().get_cached_version_manifest(ver);
        if (!document)
            return;
        const auto entries =
            find_game_and_jvm_args(find_useful_part_in_specific_version_manifest(*document).full_args());
        const auto jvm = parse_and_generate_arguments(entries.jvm, {});
        const auto game = parse_and_generate_arguments(entries.game, {});
        for (const auto& [side, words] : {std::pair{"jvm", jvm}, {"game", game}})
            print(app, fmt::format("Parsed {} arguments: \n{}\n{}", side, quoted_list(words), join(words, " ")));
    } catch (const std::exception&) {
        report_failure(app, "Parse Error", "Unable to parse arguments. An unknown error occurred.");
    }
}

void launch_game(App& app, const std::string& ver)
{
    const auto question =
        std::make_shared<AskForRequest>("GameTest", "Would you like to launch game in online mode?", QString(), false);
    const auto online = app.widget_manager().ask(question, QUESTION_TIMEOUT);
    if (!online)
        return show_error(app, "Timeout while waiting for user input.");

    std::string secret;
    try {
        const auto account = *online ? online_account(app) : offline_account();
        if (*online)
            secret = account.access_token;
        TestLaunch(app, ver, secret).run(account);
    } catch (const std::exception&) {
        report_failure(app, "Launch Error", "Unable to launch error. An unknown error occurred.", secret);
    }
}

} // namespace brackwood::test_steps
