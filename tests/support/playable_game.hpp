#pragma once

#include "manager/game/game_manager.hpp"
#include "manager/profiles/profile_manager.hpp"
#include "support/fake_runtimes.hpp"
#include "support/fake_sign_in.hpp"
#include "support/fake_vendor.hpp"
#include "support/test_app.hpp"

// The game of the tests is tests/java/FakeGame.java, run by the real Java. A profile's Java arguments direct it:
// "-Dfake.flood=110000", "-Dfake.stay=true", "-Dfake.crash=3".

namespace brackwood {

/// What the game says of how it was started.
struct GameReport {
    std::int64_t pid = 0;
    fs::path directory;
    std::vector<std::string> classpath;
    std::vector<std::string> jvm;
    std::vector<std::string> arguments;

    /// The argument after `name`, or an empty text.
    std::string option(std::string_view name) const;

    /// Runs the event loop until a game has started in `game_dir`. Deleting the file ends a game that stays.
    static GameReport await(const fs::path& game_dir);
    static fs::path file_in(const fs::path& game_dir);
};

/// Every service that a launch needs, for this process or for a launcher that it starts.
class GameServices {
public:
    /// Publishes a version whose client is the fake game, and which by default asks for the machine's own Java.
    PublishedVersion publish(VersionRecipe recipe);

    StandIn stand_in;
    FakeVendor vendor{stand_in};
    FakeRuntimes runtimes{stand_in};

private:
    // Java reads its arguments and paths in the locale's encoding.
    ScopedVariable locale_{"LC_ALL", "C.UTF-8"};
};

/// An application that is ready to launch: a player is signed in, and the vendor offers `VERSION`.
class PlayableGame : public GameServices {
public:
    static constexpr const char* VERSION = "1.21";

    explicit PlayableGame(const TestAppSetup& setup = {});

    /// Creates a profile as the page does, which leaves the version's document on the disk and nothing else.
    /// The name and the version may be left out.
    LaunchProfile add_profile(CreateProfileRequest request = {});

    /// Runs a launch task to its end, without a page.
    LaunchResult launch(const LaunchProfile& profile);

    /// Launches, expects success, lets the game end and answers its report.
    GameReport play(const LaunchProfile& profile);

    GameManager& game() { return app.game_manager(); }

    PublishedVersion version;
    TestApp app;
    FakePlayer player;
};

} // namespace brackwood
