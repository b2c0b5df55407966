#include "core_lib/platform/platform.hpp"
#include "support/expect.hpp"
#include "support/fake_sign_in.hpp"
#include "support/keyring.hpp"
#include "support/running_launcher.hpp"
#include "support/spyglass.hpp"

#include <thread>

namespace brackwood {
namespace {

class SignInJourney : public testing::Test {
protected:
    SignInJourney()
    {
        // The shell creates the file for the redirection before echo runs, so its presence shows
        // that a browser was asked for, not yet that the address is in it.
        const auto browser = write_file(tools / "xdg-open", fmt::format("#!/bin/sh\necho \"$1\" > '{}'\n", visited));
        fs::permissions(browser, fs::perms::owner_all);
        write_english_settings(work.path());
    }

    void start_signing_in()
    {
        launcher.emplace(LauncherSetup{.work_dir = work.path(), .arguments = {"--debug"}, .display = &display});
        spyglass.click("Accounts", "Button");
        spyglass.click("Add Account", "Button");
        ASSERT_TRUE(wait_until([&] { return is_file(visited); }));
    }

    void expect_no_token_in_files_or_output() const
    {
        EXPECT_THAT(launcher->output(), Not(HasSubstr(TOKEN_MARK)));
        for (const auto& name : files_under(work.path()))
            EXPECT_THAT(read_file(work / name), Not(HasSubstr(TOKEN_MARK))) << name;
    }

    TempDir work;
    TempDir tools;
    // Built from `tools`, as `path` below is, so `tools` has to stay declared above both.
    const fs::path visited = tools / "visited";
    ScopedVariable path{"PATH", fmt::format("{}:{}", tools.path(), environment_variable("PATH").value_or(""))};
    StandIn server;
    FakeSignIn services{server};
    VirtualDisplay display;
    Spyglass spyglass{work.path(), display};
    // Empty until start_signing_in, to let a test prepare its keyring and services first. Declared
    // last, it is destroyed first, while the display and the server still exist.
    std::optional<RunningLauncher> launcher;
};

TEST_F(SignInJourney, TheTokensEndUpInTheKeyring)
{
    const Keyring keyring;
    services.approve();
    start_signing_in();

    // Waiting for the picture in the accounts file keeps the launcher from being closed halfway
    // through the sign-in.
    ASSERT_TRUE(wait_until([&] { return contains_text(read_file(work / "accounts.json"), "data:image/png"); }));
    EXPECT_EQ(launcher->close(), 0);
    EXPECT_EQ(keyring.token(FakePlayer().id, "refreshToken"), FakePlayer().refresh_token());
    expect_no_token_in_files_or_output();
}

TEST_F(SignInJourney, WithoutAKeyringItFailsInsteadOfUsingTheFile)
{
    services.approve();
    start_signing_in();

    EXPECT_THAT(spyglass.find("The system keyring could not be reached").text,
                HasSubstr("the sign-in of Rowan could not be stored. Nothing was changed."));
    // Compared as parsed JSON, so a difference in layout alone would not count.
    EXPECT_EQ(read_json_file(work / "accounts.json"), account_document::get_account_sample());
    expect_no_token_in_files_or_output();
}

TEST_F(SignInJourney, AKeyringPromptThatThePlayerDismissesEndsTheSignInWithoutAnother)
{
    Keyring keyring;
    keyring.lock();
    const PromptCounter prompts;
    services.approve();
    start_signing_in();

    EXPECT_THAT(spyglass.find("The system keyring could not be reached").text,
                HasSubstr("the sign-in of Rowan could not be stored. Nothing was changed."));
    // Time enough for a second prompt, which would come at once.
    std::this_thread::sleep_for(2s);
    EXPECT_EQ(prompts.count(), 1);
    EXPECT_EQ(read_json_file(work / "accounts.json"), account_document::get_account_sample());
    EXPECT_EQ(launcher->close(), 0);
    expect_no_token_in_files_or_output();
}

TEST_F(SignInJourney, QuittingDoesNotWaitForTheNextPoll)
{
    // The interval of a device code is in seconds. A quit that sat out the wait could take ten
    // minutes, far beyond the 20 seconds allowed below.
    services.amend_device_code({{"interval", 600}});
    start_signing_in();

    const auto asked = std::chrono::steady_clock::now();
    EXPECT_EQ(launcher->close(), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - asked, 20s);
    EXPECT_THAT(launcher->output(), Not(HasSubstr("did not stop in time")));
}

} // namespace
} // namespace brackwood
