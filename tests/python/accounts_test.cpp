#include "manager/accounts/account_manager.hpp"
#include "support/fake_sign_in.hpp"
#include "support/python_session.hpp"

namespace brackwood {
namespace {

class AccountsFromPython : public PythonTest {
protected:
    void SetUp() override
    {
        python.set("token", player.access_token());
        python.run(R"(
            from datetime import datetime, timedelta, timezone
            from core_lib.common.exception import *
            from manager.accounts import *
            accounts = context.get_instance("account_manager")
        )");
    }

    const FakePlayer player;
    StandIn server;
    FakeSignIn services{server, player};
};

TEST_F(AccountsFromPython, TheDocumentFunctionsWorkOnThePluginsOwnDicts)
{
    python.run(R"py(
        from core_lib.game.account import *
        document = get_accounts_sample()
        noon = datetime(2024, 5, 1, 12, tzinfo=timezone(timedelta(hours=2)))
        account = Account("a", "Alex", token, "r", noon, noon.astimezone(timezone.utc))
        assert token not in repr(account)

        record, key = create_account(account, document)
        assert record is get_account(document, key) is list_accounts(document)["a"]
        equal((record["accessTokenExpiresAt"], record["refreshTokenExpiresAt"]),
              ("2024-05-01T12:00:00+02:00", "2024-05-01T10:00:00Z"))
        equal(create_account(account)[0], create_account_data_from_object(account))
        with raises(TypeError, '"access_token_expires_at" must be'): create_account(Account("b", "B", "t", "r", 5, ""))

        other = dict(record, accountID="b")
        assert add_account(document, other)[0] is document and document["accounts"]["b"] is other
        set_active_account_id(document, "b")
        assert get_active_account(document) is other and is_account_exists(document, "b")

        other["avatar"] = None
        assert not is_accounts_valid(document) and not is_account_valid(object())
        assert is_accounts_valid(document, fix_wrong=True) and other["avatar"] == ""
        update_account(document, "b", dict(other, userProperties=None), fix_wrong=True)
        save_account_avatar(document, "b", b"A")
        equal(get_account_avatar(document, "b"), "data:image/png;base64,QQ==")
        equal([is_valid_account_avatar(value) for value in (b"A", b"", "", 5)], [True, False, True, False])
        assert not is_valid_account_avatar(b"A", ["image/gif"])

        create_or_save_accounts_file(document, str(tmp / "a.json"))
        remove_account(document, "b")
        equal(get_active_account_id(document), "a")
        create_or_save_account_file(document, tmp / "a.json", tmp / "earlier.json")
        equal(convert_account_data_to_object(read_accounts_file(tmp / "earlier.json"), "b").user_properties, [])
        with raises(AccountSaveException): create_or_save_account_file(document, tmp / "a.json", overwrite=False)
        with raises(AccountKeyNotFoundException): get_account(document, "b")
    )py");
}

TEST_F(AccountsFromPython, TheRecordCheckStopsAtItsFirstFailureAndLookUpsCarryTheirCause)
{
    python.run(R"py(
        from core_lib.game.account import *
        from core_lib.game.account import _check_account, _datetime_string
        made = create_account_data_from_object(Account("a", "Alex", "t", "r", "now", "later"))
        unsupported = "data:image/jpg;base64,"
        for changes, account_id, valid, after in [
            ({"userProperties": "none", "avatar": None}, None, False, ("none", None)),
            ({"minecraftProfile": {}, "userProperties": None, "avatar": None}, None, False, (None, None)),
            ({"userProperties": None, "avatar": None}, "b", False, (None, None)),
            ({"userProperties": None, "avatar": unsupported}, "a", False, ([], unsupported)),
            ({"userProperties": None, "avatar": None}, "a", True, ([], "")),
        ]:
            record = dict(made, **changes)
            equal(_check_account(record, account_id, fix_wrong=True), valid)
            equal((record["userProperties"], record["avatar"]), after)
        equal(_datetime_string(datetime(2024, 5, 1, 10, tzinfo=timezone.utc), "at"), "2024-05-01T10:00:00Z")
        with raises(TypeError, '"at" must be'): _datetime_string(5, "at")

        document = get_account_sample()
        create_account(Account("a", "Alex", "t", "r", "now", "later"), document)
        create_account(Account("b", "Blair", "t", "r", "now", "later"), document)
        for call, cause in [
            (lambda: get_account(document, "x"), KeyError),
            (lambda: get_current_account(dict(document, activeAccountId="x")), KeyError),
            (lambda: convert_account_data_to_object(document, "x"), KeyError),
            (lambda: get_account_avatar(document, "x"), KeyError),
            (lambda: remove_account(document, "x"), KeyError),
            (lambda: save_account_avatar(document, "a", b""), ValueError),
        ]:
            with raises(AccountException) as caught: call()
            assert isinstance(caught.value.__cause__, cause), (caught.value, caught.value.__cause__)

        replacement = dict(get_account(document, "a"), username="Ash")
        assert add_account(document, replacement, overwrite=True) == (document, "a")
        assert get_account(document, "a") is replacement and list(document["accounts"]) == ["a", "b"]
    )py");
}

TEST_F(AccountsFromPython, APluginWalksTheSignInChainItself)
{
    services.approve();
    python.run(R"py(
        from core_lib.game.authentication import *
        from core_lib.game.third_party import *
        code, device = get_device_code("client")
        with raises(TimeoutError): get_microsoft_token("client", code, 0, 0)
        with raises(Exception, "Login cancelled."): get_microsoft_token("client", code, 60, 60, lambda: True)

        microsoft, refresh, _ = get_microsoft_token("client", code, 0, device["expires_in"])
        xbox, user_hash, _ = get_xbox_token_and_user_hash(microsoft)
        xsts, answer = get_xsts_token(xbox)
        assert extract_xuid(answer, user_hash) is None and get_xbox_xuid(xbox, user_hash, answer)
        equal(get_minecraft_access_token(user_hash, xsts)[0], token)
        assert has_minecraft_license(get_account_entitlements(token)) and is_access_token_valid(token)
        assert refresh_microsoft_token("client", refresh)[1] != refresh
        assert get_minecraft_head(get_minecraft_profile(token)["name"]).startswith(b"\x89PNG")
        with raises(ValueError): get_minecraft_head_url("Rowan", size=31)
    )py");
}

TEST_F(AccountsFromPython, TheFailuresOfAPluginsOwnRequestsAreExplained)
{
    python.run(R"py(
        import io, urllib.error
        from core_lib.game.authentication import auth_exception_handler
        assert auth_exception_handler(lambda: accounts) is accounts

        child = urllib.error.HTTPError("https://example.org", 401, "", {}, io.BytesIO(b'{"XErr": 2148916238}'))
        for error, kind, advice in [
            (child, AuthenticationSessionException, "This is a child account."),
            (urllib.error.URLError("refused"), AuthenticationConnectException, "Trying could not connect"),
            (TimeoutError(), AuthenticationConnectException, "Trying timed out."),
            (KeyError("id"), AuthenticationSessionException, "invalid or unexpected data"),
            (AuthenticationException(user_message="my own"), AuthenticationException, "my own"),
        ]:
            def fail(): raise error
            with raises(kind) as caught: auth_exception_handler(fail, "with_token", stage="Trying")
            assert advice in caught.value.user_message, caught.value.user_message
    )py");
}

TEST_F(AccountsFromPython, ValidationNamesEveryWrongValueRaisesNothingAndIgnoresTheXboxId)
{
    python.run(R"py(
        not_a_list = {"user_properties": "User properties must be a list."}
        for request, errors in [
            (CreateAccountRequest("a", "A", "t", "r", "now", "later", xuid=5), {}),
            (CreateAccountRequest("a", "A", "t", "r", "now", "later", user_properties=()), not_a_list),
            (CreateAccountRequest("a", "A", "t", "r", "now", "later", user_properties=object()), not_a_list),
            (CreateAccountRequest(None, 5, "t", "r", 7, "later", minecraft_uuid=b"u"),
             {"account_id": "Account Id cannot be empty.", "username": "Username cannot be empty.",
              "minecraft_uuid": "Minecraft Uuid must be a string.",
              "access_token_expires_at": "Access Token Expires At must be a non-empty string or datetime."}),
            (UpdateAccountRequest(xuid=object()), {}),
            (UpdateAccountRequest(user_properties=("a",)), not_a_list),
            (UpdateAccountRequest(account_type=0, avatar=[]),
             {"account_type": "Account Type cannot be empty.", "avatar": "Avatar must be a string."}),
        ]:
            check = accounts.validate if isinstance(request, CreateAccountRequest) else accounts.validate_update
            equal(check(request).errors, errors)
    )py");
}

TEST_F(AccountsFromPython, RequestsAreValidatedAndEditsAnnounced)
{
    sign_in(app, player);
    python.run(R"py(
        import threading
        equal(list(accounts.validate(CreateAccountRequest(5, "A", "t", "r", 5, "soon", avatar=None)).errors.values()),
              ["Account Id cannot be empty.", "Avatar must be a string.",
               "Access Token Expires At must be a non-empty string or datetime."])
        assert accounts.validate_update(UpdateAccountRequest()).is_valid
        equal(list(accounts.validate_update(UpdateAccountRequest(user_properties=None)).errors), ["user_properties"])

        currents = []
        accounts.current_account_changed.connect(currents.append)
        request = CreateAccountRequest("n", "Noor", token, "r", datetime(2099, 1, 1), "later")
        equal(accounts.create_account(request), "n")
        assert accounts.update_account("n", UpdateAccountRequest(minecraft_name="Nur", user_properties=[{"a": 1}]))
        assert accounts.set_current_account("n") and accounts.set_current_account(None) and accounts.is_modified
        equal(currents, ["n", None])
        shown = []
        app.widget_manager.signal.show_error_message.connect(shown.append)
        assert not accounts.update_account(None, UpdateAccountRequest(username="x")) and not accounts.remove_account(None)
        equal(shown, ["Account ID None does not exist."] * 2)

        detail = accounts.get_account("n")
        assert isinstance(detail, AccountSummary) and token not in repr([request, detail, accounts.get_launch_account("n")])
        equal((detail.display_name, detail.access_token_expires_at, detail.user_properties),
              ("Nur", "2099-01-01T00:00:00", [{"a": 1}]))
        assert accounts.save() and accounts.load(return_value=True) == (True, accounts.accounts)
        equal([each.display_name for each in accounts.list_accounts()], ["Rowan", "Nur"])
        equal((accounts.get_head_pixmap("").width(), accounts.has_saved_head(None)), (32, False))
        equal((accounts.account_settings.credentials_save_method, accounts.settings_custom_client_id), ("file", None))
        equal(CheckLoginStatusRequest("n").account_id, "n")

        def elsewhere():
            with raises(RuntimeError): accounts.remove_account("n")
            currents.append(accounts.contains("n"))
        thread = threading.Thread(target=elsewhere)
        thread.start()
        thread.join()
        equal(currents[-1], True)
    )py");
}

TEST_F(AccountsFromPython, TheServicesSwitchAccountsWithoutSaving)
{
    sign_in(app, player);
    python.run(R"py(
        listed, contains, current_id, set_current = (
            context.get_api(f"launcher.accounts.{name}") for name in ("list", "contains", "current_id", "set_current"))
        equal([account.id for account in listed()], [current_id()])
        assert contains(current_id()) and not contains("nobody")
        assert set_current(None) and current_id() is None and accounts.is_modified
    )py");
    EXPECT_THAT(app.ui().errors(), IsEmpty());
}

TEST_F(AccountsFromPython, TheAdviceTablesAreReachable)
{
    python.run(R"py(
        import io, urllib.error
        from core_lib.game.authentication import auth_exception_handler, suggestions, xsts_suggestions
        equal(sorted(xsts_suggestions), [0x8015DC09, 0x8015DC0B, 0x8015DC0C, 0x8015DC0D, 0x8015DC0E])
        equal(sorted(suggestions), [400, 401, 403, 429])
        for status, body, advice in [(401, b"{}", suggestions[401]),
                                     (401, b'{"XErr": "2148916235"}', xsts_suggestions[2148916235])]:
            def refuse(): raise urllib.error.HTTPError("https://example.org", status, "", {}, io.BytesIO(body))
            with raises(AuthenticationException) as caught: auth_exception_handler(refuse)
            assert caught.value.user_message.endswith(advice), caught.value.user_message
    )py");
}

TEST_F(AccountsFromPython, APluginSignsInAndKeepsTheTokensInAVaultOfItsOwn)
{
    services.approve();
    python.run(R"py(
        vault, logins, statuses = {}, [], []
        accounts.save_token = lambda account_id, kind, value: vault.update({kind: value}) or True
        accounts.get_token = lambda account_id, kind: vault.get(kind)
        accounts.login_signal.login_succeeded.connect(logins.append)
        accounts.login_status_checked.connect(lambda account_id, status: statuses.append(status))

        assert accounts.start_login()
        wait_until(lambda: logins)
        assert logins[0]["has_license"] and logins[0]["access_token_expires_at"] > datetime.now(timezone.utc)
        accounts.check_login_status_requested.emit(accounts.login_succeeded(logins[0]))
        wait_until(lambda: statuses)
        equal(statuses, [AccountLoginStatus(True, True, None)])
        equal(vault["accessToken"], token)
    )py");
    AccountManager& accounts = app.account_manager();
    EXPECT_EQ(accounts.get_launch_account().value().access_token, player.access_token());

    python.run(R"py(accounts.get_launch_account = lambda: LaunchAccount("x", "Guest", "uuid", "none"))py");
    EXPECT_EQ(accounts.get_launch_account().value().player_name, "Guest");
    python.run("del accounts.get_launch_account");
    EXPECT_EQ(accounts.get_launch_account().value().player_name, player.name);
}

} // namespace
} // namespace brackwood
