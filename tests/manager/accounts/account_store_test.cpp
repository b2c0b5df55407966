/*
 * Moves tokens between the account file and the credential store, breaks the move at one step or
 * another, and checks what the file, its copies and the store hold afterwards. keep_tokens_in()
 * only names the place: tokens that are already stored move at the next load() or reload(). The
 * fixture's `accounts` works on its `store`, while a test with a Keyring builds an AccountManager
 * of its own. A failed move must leave both sides as they were, so texts and entries are taken
 * before the failure and compared after it.
 */
#include "accounts_fixture.hpp"

#include "support/full_disk.hpp"
#include "support/keyring.hpp"

#include <thread>

namespace brackwood {
namespace {

class AccountStorage : public AccountsFixture {
protected:
    AccountStorage() { note_edits(); }
};

TEST_F(AccountStorage, AFileFromElsewhereSurvivesAReadAndASaveUnchanged)
{
    Json document{{"madeBy", "someone else"}, {"activeAccountId", "a"}, {"accounts", Json::object()}};
    // An unknown key, a null, a fraction and a name outside ASCII all have to survive, and "z"
    // stays ahead of "a" although "a" is active.
    account_document::create_account(FakePlayer{.name = "小明 Ünï", .id = "z"}.account(), document).first["extra"] = {
        1.5, nullptr};
    account_document::create_account(alex.account(), document);
    const auto text = document.dump(4);
    write_file(file, text);
    keep_tokens_in("file");

    ASSERT_TRUE(accounts.load().first);
    // Without this the comparison could pass on the old text. Now save() has to write all of it.
    fs::remove(file);
    ASSERT_TRUE(accounts.save());

    EXPECT_EQ(read_file(file), text);
    EXPECT_EQ(accounts.list_accounts().front().display_name, "小明 Ünï");
}

TEST_F(AccountStorage, ADamagedFileIsReportedAndNeverOverwritten)
{
    write_file(file, "{broken");

    // No load() came before, so the question itself tries one and fails. The save is then refused,
    // and the sign-in tries the load again, which gives the three codes below in that order.
    EXPECT_EQ(accounts.get_current_account_id(), std::nullopt);
    EXPECT_FALSE(accounts.save());
    EXPECT_EQ(accounts.login_succeeded({.id = "a", .name = "A", .access_token = "t", .refresh_token = "r"}),
              std::nullopt);

    EXPECT_THAT(error_codes, ElementsAre("load_failed", "invalid_store", "load_failed"));
    EXPECT_EQ(app.ui().errors().front(),
              "Unable to load account file: Unable to load account data. The account file may be corrupted.");
    EXPECT_EQ(read_file(file), "{broken");
    EXPECT_THAT(events, IsEmpty());
}

TEST_F(AccountStorage, AReloadAsksWhatToDoWithUnsavedChanges)
{
    start_with({alex.account(), blair.account()});
    // False has to come first: it drops the choice of "b", and the file still says "a". Once true
    // has saved "b", a reload could not go back to "a".
    for (const bool keep : {false, true}) {
        accounts.set_current_account("b");
        app.ui().answer(keep);
        ASSERT_TRUE(accounts.reload().first);
        EXPECT_EQ(accounts.get_current_account_id(), keep ? "b" : "a");
        EXPECT_FALSE(accounts.is_modified());
    }
    EXPECT_EQ(app.ui().questions().size(), 2);
}

TEST_F(AccountStorage, TokensMoveToTheRealKeyringAndBack)
{
    const Keyring keyring;
    AccountManager real(app);
    write_accounts_file(app.work_dir(), {alex.account(), blair.account()});
    const auto plain = read_file(file);

    ASSERT_TRUE(real.load().first);
    EXPECT_THAT(files_holding(TOKEN_MARK), IsEmpty());
    EXPECT_EQ(keyring.token("b", "refreshToken"), blair.refresh_token());
    EXPECT_EQ(real.get_account("a")->access_token, "SYSTEM_CREDENTIALS");
    EXPECT_EQ(real.get_launch_account()->access_token, alex.access_token());
    EXPECT_FALSE(real.delete_token("nobody", "accessToken"));

    keep_tokens_in("file");
    ASSERT_TRUE(real.reload().first);
    EXPECT_EQ(read_file(file), plain);
    EXPECT_THAT(keyring.secrets(), IsEmpty());
    EXPECT_THAT(app.ui().errors(), IsEmpty());
}

TEST_F(AccountStorage, ALockedKeyringIsNotTakenForAnEmptyOne)
{
    Keyring keyring;
    AccountManager real(app);
    write_accounts_file(app.work_dir(), {alex.account(), blair.account()});
    ASSERT_TRUE(real.load().first);
    const auto placeholders = read_file(file);
    const auto secrets = keyring.secrets();
    keyring.lock();

    EXPECT_FALSE(real.update_account("a", {.access_token = "x", .refresh_token = "y"}));
    keep_tokens_in("file");
    // Were the locked keyring taken for an empty one, the tokens would count as gone. The reload
    // fails instead, and the file keeps its placeholders.
    EXPECT_FALSE(real.reload().first);
    EXPECT_EQ(read_file(file), placeholders);
    EXPECT_THAT(app.ui().errors(),
                ElementsAre(HasSubstr("the sign-in of Alex could not be stored. Nothing was changed."),
                            HasSubstr("the tokens could not be moved between it and the account file.")));

    EXPECT_TRUE(real.remove_account("b"));
    EXPECT_THAT(app.ui().warnings(), ElementsAre(HasSubstr("could not be deleted from the system keyring")));

    keyring.unlock();
    // The secrets include those of "b": its account is gone, but the keyring was locked when they
    // should have been deleted.
    EXPECT_THAT(keyring.secrets(), testing::UnorderedElementsAreArray(secrets));
}

TEST_F(AccountStorage, TokensStayInTheFileWhileTheKeyringIsLocked)
{
    Keyring keyring;
    keyring.lock();
    write_accounts_file(app.work_dir(), {alex.account()});
    const auto plain = read_file(file);

    EXPECT_FALSE(AccountManager(app).load().first);
    EXPECT_EQ(read_file(file), plain);
}

TEST_F(AccountStorage, AMoveToTheStoreThatFailsHalfWayLosesNothing)
{
    write_accounts_file(app.work_dir(), {alex.account(), blair.account()});
    const auto plain = read_file(file);
    // The move can overwrite this entry before the refresh token fails, so undoing it means
    // restoring the earlier value and not just deleting what was written.
    store->entries["Account b Token (accessToken)"] = "earlier";
    store->failing = "write Account b Token (refreshToken)";

    EXPECT_FALSE(accounts.load().first);

    EXPECT_THAT(error_codes, ElementsAre("credential_migration_failed"));
    EXPECT_EQ(read_file(file), plain);
    EXPECT_EQ(store->entries.at("Account b Token (accessToken)"), "earlier");
    EXPECT_FALSE(accounts.is_loaded());
}

TEST_F(AccountStorage, AMoveToTheFileThatFailsHalfWayLosesNothing)
{
    start_with({alex.account(), blair.account()});
    const auto placeholders = read_file(file);
    const auto entries = store->entries;
    keep_tokens_in("file");

    // Three failures in turn: a token that cannot be read, a file that cannot be written, and a
    // token that is missing. The store may give up its entries only once the file holds the
    // tokens, so each attempt must leave them there.
    store->failing = "read Account b";
    EXPECT_FALSE(accounts.reload().first);
    store->failing.reset();

    {
        const FullFileSystem full(app.work_dir(), {"accounts.json"});
        EXPECT_FALSE(accounts.reload().first);
        EXPECT_EQ(store->entries, entries);
    }

    store->entries.erase("Account b Token (refreshToken)");
    EXPECT_FALSE(accounts.reload().first);
    EXPECT_EQ(app.ui().errors().back(), "Token type refreshToken for account b is not found in keyring");
    // Two accounts have four tokens and the test erased one, so the failed move deleted none.
    EXPECT_EQ(store->entries.size(), 3);
    EXPECT_EQ(read_file(file), placeholders);
    EXPECT_THAT(error_codes, ElementsAre("credential_migration_failed", "load_failed", "credential_migration_failed"));
}

TEST_F(AccountStorage, WhileTheSettingsCannotBeReadTokensStayWhereTheFileHasThem)
{
    start_with({alex.account()});
    const auto placeholders = read_file(file);
    const auto entries = store->entries;
    // With defaults in force for settings that could not be read, the storage method is not the
    // player's choice. A reload must then move tokens in neither direction: placeholders stay
    // here, and plain tokens stay further down.
    app.settings_manager().load_defaults(true);

    ASSERT_TRUE(accounts.reload().first);
    EXPECT_EQ(read_file(file), placeholders);
    EXPECT_EQ(accounts.get_launch_account()->access_token, alex.access_token());

    // Plain tokens, and no credential store to be had: the player stays signed in, and an edit keeps them plain.
    write_accounts_file(app.work_dir(), {blair.account()});
    const auto plain = read_file(file);
    store->failing = "";
    ASSERT_TRUE(accounts.reload().first);
    EXPECT_EQ(read_file(file), plain);
    EXPECT_EQ(accounts.get_launch_account()->access_token, blair.access_token());
    ASSERT_TRUE(accounts.update_account("b", {.access_token = "renewed", .refresh_token = "renewed too"}));
    ASSERT_TRUE(accounts.save());
    EXPECT_THAT(files_holding("renewed too"), ElementsAre("accounts.json"));

    EXPECT_EQ(store->entries, entries);
    EXPECT_THAT(error_codes, IsEmpty());

    // A storage method that the player chooses is in force again.
    store->failing.reset();
    keep_tokens_in("system-keyring");
    keep_tokens_in("file");
    keep_tokens_in("system-keyring");
    ASSERT_TRUE(accounts.reload().first);
    // "renewed" is also part of "renewed too", so one search covers both tokens.
    EXPECT_THAT(files_holding("renewed"), IsEmpty());
}

TEST_F(AccountStorage, AFailedCleanUpAfterAMoveOnlyWarns)
{
    start_with({alex.account()});
    keep_tokens_in("file");
    store->failing = "remove Account a Token (refreshToken)";
    // The tokens are in the file by the time the store is cleaned up, so one that cannot be
    // deleted is a duplicate and no loss, and the reload succeeds.
    ASSERT_TRUE(accounts.reload().first);
    ASSERT_TRUE(accounts.save());
    EXPECT_THAT(read_file(file), HasSubstr(alex.access_token()));

    keep_tokens_in("system-keyring");
    ASSERT_TRUE(accounts.reload().first);
    // A folder at the backup's name is the player's, and no copy that failed to go.
    write_file(app.work_dir() / "accounts.json.bak/mine", "");
    EXPECT_TRUE(accounts.reload().first);
    EXPECT_TRUE(is_file(app.work_dir() / "accounts.json.bak/mine"));

    EXPECT_THAT(app.ui().warnings(), ElementsAre(HasSubstr("could not be removed from the system keyring")));
}

TEST_F(AccountStorage, NoCopyOfTheFileKeepsTokensThatItMustNot)
{
    keep_tokens_in("file");
    start_with({alex.account(), blair.account()});
    ASSERT_TRUE(accounts.save());
    EXPECT_THAT(files_holding(alex.access_token()), ElementsAre("accounts.json", "accounts.json.bak"));

    // A backup of the file as it was before this save would still hold the token of the removed
    // account. The search below finds it in no copy.
    ASSERT_TRUE(accounts.remove_account("a") && accounts.save());
    EXPECT_THAT(files_holding(alex.access_token()), IsEmpty());

    const auto plain = read_file(file);
    keep_tokens_in("system-keyring");
    // The accounts in memory still hold plain tokens, which may no longer be written. The reload
    // below moves them to the store, and until then the save is refused.
    EXPECT_FALSE(accounts.save());
    EXPECT_THAT(error_codes, ElementsAre("plaintext_credentials"));
    ASSERT_TRUE(accounts.reload().first);

    write_file(with_suffix(file, ".bak"), plain);
    // Half a file, as an interrupted write would leave it: it does not parse, but it can still
    // hold a token and has to go.
    write_file(with_suffix(file, ".tmp"), plain.substr(0, plain.size() / 2));
    ASSERT_TRUE(accounts.reload().first);
    EXPECT_THAT(files_holding(TOKEN_MARK), IsEmpty());

    ASSERT_TRUE(accounts.save() && accounts.reload().first);
    EXPECT_TRUE(is_file(with_suffix(file, ".bak"))) << "A backup of placeholders is worth keeping.";
}

TEST_F(AccountStorage, ABackupThatCannotBeMadeCostsNoSaveAndWritesNothingOutsideTheFolder)
{
    const auto backup = with_suffix(file, ".bak");
    // The tokens are still in the file, so the load saves at once to move them to the keyring.
    write_file(backup / "mine", "kept");
    start_with({alex.account()});
    EXPECT_EQ(accounts.get_current_account_id(), "a");
    EXPECT_EQ(store->entries.size(), 2U);
    EXPECT_THAT(files_holding(alex.access_token()), IsEmpty());
    EXPECT_EQ(read_file(backup / "mine"), "kept");

    fs::remove_all(backup);
    const TempDir elsewhere;
    const auto outside = write_file(elsewhere / "outside.txt", "the player's");
    // A backup written through the link would change the text or the mode of the file behind it,
    // so both are compared.
    const auto mode = fs::status(outside).permissions();
    fs::create_symlink(outside, backup);
    for (const auto* name : {"Alex Two", "Alex Three"}) {
        ASSERT_TRUE(accounts.update_account("a", {.username = name}));
        ASSERT_TRUE(accounts.save());
    }
    EXPECT_EQ(read_file(outside), "the player's");
    EXPECT_EQ(fs::status(outside).permissions(), mode);
    EXPECT_EQ(fs::read_symlink(backup), outside);
    EXPECT_THAT(read_file(file), HasSubstr("Alex Three"));

    EXPECT_THAT(app.ui().warnings(), ElementsAre(AllOf(HasSubstr("A folder stands at"), HasSubstr(backup.string())),
                                                 AllOf(HasSubstr("A link stands at"), HasSubstr(backup.string()))))
        << "Once a run for each.";
    EXPECT_THAT(app.ui().errors(), IsEmpty());
}

TEST_F(AccountStorage, TheLaunchAccountNeedsAUsableToken)
{
    start_with({alex.account()});
    EXPECT_EQ(accounts.get_launch_account()->player_name, "Alex");
    EXPECT_EQ(accounts.get_launch_account()->xuid, alex.xuid);
    EXPECT_FALSE(accounts.get_launch_account("nobody"));

    store->entries.clear();
    EXPECT_FALSE(accounts.get_launch_account());
    keep_tokens_in("file");
    EXPECT_FALSE(accounts.get_launch_account());
    accounts.set_current_account(std::nullopt);
    EXPECT_FALSE(accounts.get_launch_account());

    EXPECT_THAT(error_codes, ElementsAre("not_found", "credentials_missing"));
    EXPECT_THAT(app.ui().warnings(), ElementsAre(HasSubstr("Found account profile Alex use system keyring")));
}

TEST_F(AccountStorage, ALaunchThreadHasTheGuiThreadLoadAndReadsWhileThatEdits)
{
    keep_tokens_in("file");
    write_accounts_file(app.work_dir(), {alex.account(), blair.account()});
    // Without a receiver object the lambda runs in the thread that emits, so it shows whether the
    // load that the launch thread asks for announces itself from this one.
    QObject::connect(&accounts, &AccountManager::accounts_changed,
                     [gui = std::this_thread::get_id()] { EXPECT_EQ(std::this_thread::get_id(), gui); });

    const auto launches = start_worker("launch", [&] {
        for (int round = 0; round < 300; ++round) {
            const auto account = accounts.get_launch_account().value_or(LaunchAccount());
            // The token is derived from the id, so the id of "a" with the token of "b", read in
            // the middle of a switch, fails here.
            ASSERT_EQ(account.access_token, FakePlayer{.id = account.account_id}.access_token());
        }
    });
    // Nothing here calls load(): the worker's first request brings it about, and the edits wait
    // until it is done.
    ASSERT_TRUE(wait_until([&] { return accounts.is_loaded(); }));
    while (launches.is_running())
        accounts.set_current_account(accounts.is_current_account("a") ? "b" : "a");
}

} // namespace
} // namespace brackwood
