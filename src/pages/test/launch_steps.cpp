#include "manager/game/launch_steps.hpp"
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

/// An expired token is renewed first, as for a profile's launch: the game would only find out once it had started.
LaunchAccount online_account(App& app)
{
    AccountManager& accounts = app.account_manager();
    if (const auto current = accounts.get_current_account_id(); current && !current->empty())
        if (const auto failure = accounts.refresh_token_before_launch(*current))
            throw std::runtime_error(*failure);
    auto account = accounts.get_launch_account();
    if (!account)
        throw std::runtime_error("Select a usage account in account page before use online launch.");
    return std::move(*account);
}

/// A launch without a profile, whose output goes to the page. It takes the steps of a profile's launch, with its files
/// under the work directory.
class TestLaunch {
public:
    /// `secret` is kept out of all that is printed.
    TestLaunch(App& app, std::string ver, std::string secret)
        : app_(app), ver_(std::move(ver)), secret_(std::move(secret)),
          steps_(app.game_manager(), {.shared = layout_for(app, ver_),
                                      .game_dir = fs::absolute(app.temp_dir() / "minecraft"),
                                      .launcher_root = fs::absolute(app.work_dir())})
    {}

    void run(const LaunchAccount& account) const
    {
        const auto version = app_.game_manager().manifest().resolve_manifest(ver_);
        if (!version)
            return;
        const auto sections = find_useful_part_in_specific_version_manifest(version->manifest);
        fs::create_directories(steps_.places().game_dir);

        steps_.ensure_client(*version);
        steps_.ensure_libraries(*version);
        const auto asset_index = steps_.ensure_assets(*version);
        auto placeholders = launch_placeholders(*version, account, steps_.places(), asset_index);
        placeholders.version_type = "release";
        if (const auto java = choose_java(*version))
            play(generate_launch_command(placeholders, sections.main_class, *java, sections.full_args()));
    }

private:
    /// Declining the question for an executable launches with the system's Java. Absent when nobody answers.
    std::optional<std::string> choose_java(const ResolvedVersionManifest& version) const
    {
        if (const auto known = steps_.find_java(version))
            return known->executable.string();

        const auto major = JavaRequirement::of(version.manifest).major_text();
        const auto chosen = app_.widget_manager().ask(java_executable_request(major), QUESTION_TIMEOUT);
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
        const auto process = spawn_process(command, {.working_dir = steps_.places().game_dir, .merge_error = true});
        read_lines(*process, Process::Stream::Output, [&](std::string line) {
            line.erase(line.find_last_not_of(WHITESPACE) + 1);
            print(app_, conceal_token(line, secret_));
        });
    }

    App& app_;
    const std::string ver_;
    const std::string secret_;
    const LaunchSteps steps_;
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
