/*
 * Launches the fake game and reads back how it was started. PlayableGame publishes a version,
 * signs a player in and drives the launch service. Its play method then reads the game's errors,
 * waits for the exit, passes the exit code to the launch service and parses the report that the
 * game left in its folder. A launch or a game that fails throws, so a caller never gets a report
 * from a failed run.
 */
#include "support/playable_game.hpp"

#include "core_lib/common/process.hpp"
#include "support/expect.hpp"

namespace brackwood {

std::string GameReport::option(std::string_view name) const
{
    // With the arguments "--width 854", the name "--width" is 2 from the end and gives "854". A
    // name in last place is 1 from the end and an absent one 0, and both give an empty text.
    const auto found = std::ranges::find(arguments, name);
    return arguments.end() - found > 1 ? *(found + 1) : "";
}

GameReport GameReport::await(const fs::path& game_dir)
{
    if (!wait_until([&] { return is_file(file_in(game_dir)); }))
        throw std::runtime_error(fmt::format("No game started in {}", game_dir));

    std::map<std::string, std::vector<std::string>> values;
    for (const auto& line : split(read_file(file_in(game_dir)), '\n')) {
        // Splits at the first ": " only, so "argument: a: b" keeps "a: b" as its value. A repeated
        // key collects its values in order, and a line without the separator is skipped.
        if (const auto colon = line.find(": "); colon != std::string::npos)
            values[line.substr(0, colon)].push_back(line.substr(colon + 2));
    }
    // A report without a pid, directory or classpath makes at(0) throw, while a missing jvm or
    // argument just gives an empty list.
    return {.pid = std::stoll(values["pid"].at(0)),
            .directory = values["directory"].at(0),
            .classpath = split(values["classpath"].at(0), get_platform_info().path_list_separator()),
            .jvm = values["jvm"],
            .arguments = values["argument"]};
}

fs::path GameReport::file_in(const fs::path& game_dir)
{
    return game_dir / "fake-game-report.txt";
}

PublishedVersion GameServices::publish(VersionRecipe recipe)
{
    recipe.client_jar = read_file(test_jar("FakeGame"));
    recipe.main_class = "FakeGame";
    if (!recipe.java_version)
        recipe.java_version = Json{{"component", "java-runtime-gamma"}, {"majorVersion", real_java_major()}};
    return vendor.publish(recipe);
}

// The services of the base class are built first, then the members as declared, so the version is
// on offer before the application starts and the player signs in last.
PlayableGame::PlayableGame(const TestAppSetup& setup)
    : version(publish({.id = VERSION})), app(setup), player(sign_in(app))
{}

LaunchProfile PlayableGame::add_profile(CreateProfileRequest request)
{
    if (request.name.empty())
        request.name = "Survival";
    if (request.version_id.empty())
        request.version_id = VERSION;
    EXPECT_TRUE(
        game().manifest().resolve_manifest(game().manifest().resolve_version_alias(request.version_id).value()));
    return app.profile_manager().get_launch_profile(app.profile_manager().create_profile(request).value()).value();
}

LaunchResult PlayableGame::launch(const LaunchProfile& profile)
{
    std::optional<LaunchResult> result;
    // Declared after `result`, so it is destroyed first and cuts the connection before the
    // variable that the handler writes to goes away.
    const QObject receiver;
    QObject::connect(&game().launch().signal, &LaunchSignal::finished, &receiver,
                     [&](const LaunchProfile& launched, const LaunchResult& outcome) {
                         if (launched == profile)
                             result = outcome;
                     });
    if (!game().launch().start_launch_task(profile) || !wait_until([&] { return result.has_value(); }))
        throw std::runtime_error("The launch was refused, or did not end.");
    return *result;
}

GameReport PlayableGame::play(const LaunchProfile& profile)
{
    // A report left by an earlier run would satisfy await at once with old values.
    fs::remove(GameReport::file_in(profile.game_dir));
    const auto result = launch(profile);
    if (!result.success())
        throw std::runtime_error(result.error_message.value_or("") + "\n" + join(app.ui().errors(), "\n"));

    std::string complaints;
    // Read before waiting, since a game that fills this pipe would block and never exit.
    read_lines(*result.process, Process::Stream::Error, [&](const std::string& line) { complaints += line; });
    const int exit_code = wait_for_exit(*result.process);
    // Comes before the check of the exit code, so the launch service also hears of a game that
    // failed.
    game().launch().profile_finished(profile.profile_id, exit_code);
    if (exit_code != 0)
        throw std::runtime_error("The game failed: " + complaints);
    return GameReport::await(profile.game_dir);
}

} // namespace brackwood
