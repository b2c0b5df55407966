/*
 * Edits accounts through the manager, then checks the announced events, the errors, the entries of
 * the credential store and the text of the account file. After start_with() the tokens lie in
 * `store`, unless keep_tokens_in("file") came first. Edits stay in memory until save(), but
 * deleting all accounts and signing in write the file themselves. `store->failing` names the store
 * calls that fail, and stays set until it is replaced or reset.
 */
#include "accounts_fixture.hpp"

#include "support/dialog_driver.hpp"

namespace brackwood {
namespace {

class AccountEdits : public AccountsFixture {
protected:
    AccountEdits() { note_edits(); }
};

const CreateAccountRequest NEWCOMER{"n", "Noor", "access", "refresh", "soon", "later"};

TEST_F(AccountEdits, EachIsAnnouncedAndNoneIsSaved)
{
    start_with({alex.account(), blair.account()});
    // Read after the load, which may itself have rewritten the file to move the tokens out of it.
    // An earlier text would blame the edits for that.
    const auto saved = read_file(file);

    EXPECT_EQ(accounts.create_account(NEWCOMER), "n");
    EXPECT_TRUE(accounts.update_account("n", {.minecraft_name = " Nur "}));
    EXPECT_TRUE(accounts.update_account("n", {.username = "Noor", .access_token = "newer"}));
    // "a" is current already, so this succeeds without an event.
    EXPECT_TRUE(accounts.set_current_account("a"));
    // With true the tokens stay in the store, without it they go with the account. So the entries
    // below still hold those of "b" and none of "a".
    EXPECT_TRUE(accounts.remove_account("b", true));
    EXPECT_TRUE(accounts.remove_account("a"));

    // Six calls give these nine events. The two updates share one "updated n", as the second
    // repeats the username and its new token goes to the store. Removing "a", the current account,
    // also moves the choice to "n", the last one left, between "removed a" and "changed".
    EXPECT_THAT(events, ElementsAre("created n", "changed", "updated n", "changed", "removed b", "changed", "removed a",
                                    "current n", "changed"));
    EXPECT_EQ(accounts.get_current_account()->display_name, "Nur");
    EXPECT_EQ(store->entries, (decltype(store->entries){{"Account b Token (accessToken)", blair.access_token()},
                                                        {"Account b Token (refreshToken)", blair.refresh_token()},
                                                        {"Account n Token (accessToken)", "newer"},
                                                        {"Account n Token (refreshToken)", "refresh"}}));
    EXPECT_TRUE(accounts.is_modified());
    EXPECT_EQ(read_file(file), saved);
}

TEST_F(AccountEdits, ARefusedOneChangesNothing)
{
    start_with({alex.account()});
    const auto entries = store->entries;
    auto taken = NEWCOMER;
    taken.account_id = "a";

    EXPECT_FALSE(accounts.create_account({.account_id = " ",
                                          .username = "Noor",
                                          .refresh_token = "refresh",
                                          .refresh_token_expires_at = "later",
                                          .user_properties = nullptr}));
    EXPECT_FALSE(accounts.create_account(taken));
    EXPECT_FALSE(accounts.update_account("a", {.username = ""}));
    // The token is acceptable and the avatar is not. The token must not reach the store ahead of
    // the refusal, as the entries show below.
    EXPECT_FALSE(accounts.update_account("a", {.access_token = "newer", .avatar = "not a picture"}));
    EXPECT_FALSE(accounts.remove_account("nobody"));

    EXPECT_THAT(error_codes,
                ElementsAre("validation_failed", "already_exists", "validation_failed", "update_failed", "not_found"));
    EXPECT_EQ(app.ui().errors().front(), "Account Id cannot be empty.\nAccess Token cannot be empty.\n"
                                         "User properties must be a list.\n"
                                         "Access Token Expires At must be a non-empty string or datetime.");
    EXPECT_EQ(store->entries, entries);
    EXPECT_THAT(events, IsEmpty());
    EXPECT_FALSE(accounts.is_modified());
}

TEST_F(AccountEdits, AFailingStoreCostsNoToken)
{
    start_with({alex.account()});
    const auto entries = store->entries;

    // The write of the refresh token can fail when the access token has already been replaced,
    // which must then be put back. A failing read must stop the edit too, since an old token that
    // cannot be read cannot be restored.
    for (const char* call : {"write Account {} Token (refreshToken)", "read Account {} Token (accessToken)"}) {
        store->failing = replace_all(call, "{}", "a");
        EXPECT_FALSE(accounts.update_account("a", {.username = "New", .access_token = "x", .refresh_token = "y"}));
        store->failing = replace_all(call, "{}", "n");
        EXPECT_FALSE(accounts.create_account(NEWCOMER));
        EXPECT_EQ(store->entries, entries) << call;
    }
    const auto not_stored = [](const char* name) {
        return fmt::format(
            "The system keyring could not be reached or is locked, so the sign-in of {} could not be "
            "stored. Nothing was changed. Make sure the keyring is running and unlocked, then try again. Without a "
            "keyring, choose Settings → Account → Credentials save method → \"Save as a regular file\", which keeps "
            "the sign-in in the account file.",
            name);
    };
    // The refused update asked for the name "New", yet its error says "Alex", the name still in
    // force. A refused creation uses the name in its request.
    EXPECT_THAT(app.ui().errors(),
                ElementsAre(not_stored("Alex"), not_stored("Noor"), not_stored("Alex"), not_stored("Noor")));
    EXPECT_FALSE(accounts.is_modified());
}

TEST_F(AccountEdits, HandingBackThePlaceholderKeepsTheToken)
{
    start_with({alex.account()});
    // get_account() hands out a placeholder while the token is in the store. A caller that sends
    // it back unchanged must not have it stored as the token, or the real one would be lost.
    EXPECT_TRUE(accounts.update_account("a", {.access_token = accounts.get_account("a")->access_token}));
    EXPECT_EQ(accounts.get_launch_account()->access_token, alex.access_token());
}

TEST_F(AccountEdits, ATokenThatStaysInTheStoreIsMentioned)
{
    start_with({alex.account()});
    // The order matters: the tokens of "a" are in the store by now, while those of "n", created
    // after the switch, never go there.
    keep_tokens_in("file");
    accounts.create_account(NEWCOMER);
    store->failing = "remove";

    EXPECT_TRUE(accounts.remove_account("n"));
    EXPECT_THAT(app.ui().warnings(), IsEmpty()) << "Its tokens were never in the store.";
    EXPECT_TRUE(accounts.remove_account("a"));
    EXPECT_THAT(app.ui().warnings(), ElementsAre(HasSubstr("could not be deleted from the system keyring")));
    EXPECT_THAT(accounts.list_accounts(), IsEmpty());
}

TEST_F(AccountEdits, DeletingAllAsksFirstAndSaves)
{
    DialogDriver dialogs;
    start_with({alex.account(), blair.account()});

    dialogs.answer(QMessageBox::No);
    EXPECT_FALSE(accounts.delete_all_accounts());
    EXPECT_EQ(accounts.list_accounts().size(), 2);

    dialogs.answer(QMessageBox::Yes);
    EXPECT_TRUE(accounts.delete_all_accounts());
    // Nothing is left to delete, so this succeeds without a question: the two dialogs counted
    // below are the No and the Yes.
    EXPECT_TRUE(accounts.delete_all_accounts());
    EXPECT_EQ(dialogs.shown().size(), 2);
    // No save() comes before this, so the deletion wrote the file itself.
    EXPECT_EQ(read_json_file(file), account_document::get_account_sample());
    EXPECT_THAT(store->entries, IsEmpty());
}

TEST_F(AccountEdits, EveryFieldOfARequestReachesTheRecordAndTheDetail)
{
    keep_tokens_in("file");
    start_with({});
    // No two values are alike, so that a field copied into the wrong place shows.
    const CreateAccountRequest request{"n",
                                       "Noor",
                                       "access-1",
                                       "refresh-1",
                                       "soon",
                                       "later",
                                       "uuid-1",
                                       "Nur",
                                       "data:image/png;base64,QQ==",
                                       "legacy",
                                       Json::array({"p1"}),
                                       "xuid-1"};
    const UpdateAccountRequest changes{.username = "Noa",
                                       .access_token = "access-2",
                                       .refresh_token = "refresh-2",
                                       .access_token_expires_at = "sooner",
                                       .refresh_token_expires_at = "later still",
                                       .minecraft_uuid = "uuid-2",
                                       .minecraft_name = "Nura",
                                       .avatar = "data:image/png;base64,Qg==",
                                       .account_type = "msa",
                                       .user_properties = Json::array({"p2"}),
                                       .xuid = "xuid-2"};
    // Saves first, since an edit is in memory only until then and the record is read from the
    // file.
    const auto record = [&] {
        EXPECT_TRUE(accounts.save());
        return read_json_file(file).at("accounts").at("n");
    };
    const auto detail = [&] {
        const auto found = accounts.get_account("n").value();
        return std::vector<Json>{found.id,
                                 found.username,
                                 found.access_token,
                                 found.refresh_token,
                                 found.access_token_expires_at,
                                 found.refresh_token_expires_at,
                                 found.minecraft_uuid,
                                 found.minecraft_name,
                                 found.avatar,
                                 found.account_type,
                                 found.user_properties,
                                 *found.xuid};
    };

    ASSERT_EQ(accounts.create_account(request), "n");
    EXPECT_EQ(dump_json(record()), dump_json(Json::parse(R"({"accessToken": "access-1", "accessTokenExpiresAt": "soon",
        "refreshToken": "refresh-1", "refreshTokenExpiresAt": "later", "avatar": "data:image/png;base64,QQ==",
        "accountID": "n", "minecraftProfile": {"uuid": "uuid-1", "name": "Nur"}, "type": "legacy",
        "userProperties": ["p1"], "username": "Noor", "xuid": "xuid-1"})")));
    EXPECT_THAT(detail(), ElementsAre("n", "Noor", "access-1", "refresh-1", "soon", "later", "uuid-1", "Nur",
                                      "data:image/png;base64,QQ==", "legacy", Json::array({"p1"}), "xuid-1"));

    ASSERT_TRUE(accounts.update_account("n", changes));
    EXPECT_EQ(dump_json(record()),
              dump_json(Json::parse(R"({"accessToken": "access-2", "accessTokenExpiresAt": "sooner",
        "refreshToken": "refresh-2", "refreshTokenExpiresAt": "later still", "avatar": "data:image/png;base64,Qg==",
        "accountID": "n", "minecraftProfile": {"uuid": "uuid-2", "name": "Nura"}, "type": "msa",
        "userProperties": ["p2"], "username": "Noa", "xuid": "xuid-2"})")));
    EXPECT_THAT(detail(), ElementsAre("n", "Noa", "access-2", "refresh-2", "sooner", "later still", "uuid-2", "Nura",
                                      "data:image/png;base64,Qg==", "msa", Json::array({"p2"}), "xuid-2"));
}

TEST_F(AccountEdits, SigningInAgainAfterAFailedLoadUpdatesTheStoredAccount)
{
    write_accounts_file(app.work_dir(), {alex.account(), blair.account()});
    // The load has to move the tokens into the store, so a failing write makes the whole load
    // fail.
    store->failing = "write";
    ASSERT_FALSE(accounts.load().first);
    store->failing.reset();

    // The sign-in has to load the file again before it changes "b". Without that it would not know
    // the stored avatar and xuid, which it is not given and which must survive.
    EXPECT_EQ(accounts.login_succeeded({.id = "b", .name = "Renamed", .access_token = "t", .refresh_token = "r"}), "b");

    const auto account = account_document::convert_account_data_to_object(read_json_file(file), "b");
    EXPECT_EQ(account.username, "Renamed");
    EXPECT_EQ(account.avatar, blair.account().avatar);
    EXPECT_EQ(account.xuid, blair.xuid);
    // The sign-in names no expiry and gets one a day ahead. Rounding to hours allows for the time
    // that the test takes: 23 h 59 min 58 s still counts as 24 h.
    EXPECT_EQ(std::chrono::round<std::chrono::hours>(*parse_timestamp(account.access_token_expires_at) - utc_now()),
              24h);
    EXPECT_EQ(accounts.get_launch_account()->access_token, "t");
}

} // namespace
} // namespace brackwood
