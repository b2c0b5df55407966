/*
 * Exercises the account document, a JSON object of records by id plus the id of the active one,
 * first in memory and then as a file. Documents are built from the empty sample through
 * create_account, then damaged, edited or saved. Validation can also repair or prune the document
 * it is given, so several tests check the same copy twice. The file tests share a fixture with a
 * temporary folder and cover loading, saving, the backup, permissions and failures that must leave
 * the old file in place.
 */
#include "core_lib/game/account.hpp"

#include "support/expect.hpp"
#include "support/fake_sign_in.hpp"
#include "support/full_disk.hpp"

namespace brackwood {
namespace {

using namespace account_document;

Account account_with_id(const std::string& id)
{
    return FakePlayer{.id = id}.account();
}

// Accounts are created in the order of the ids, which later tests rely on; an empty list gives the
// bare sample.
Json document_of(const std::vector<std::string>& ids)
{
    Json document = get_account_sample();
    for (const auto& id : ids)
        create_account(account_with_id(id), document);
    return document;
}

TEST(AccountRecord, IsWrittenInAFixedOrderAndConvertsBack)
{
    // The fields are filled by position, so each has its own text and a swapped pair would show in
    // the record.
    const Account account{"id", "user", "access", "refresh", "soon", "later", "uuid", "name"};
    Json document = get_account_sample();
    const auto [record, id] = create_account(account, document);

    // Comparing the dumped text makes the order of the keys part of the check, along with the
    // fields that the account does not supply, such as the empty avatar and the null xuid.
    EXPECT_EQ(record.dump(), R"({"accessToken":"access","accessTokenExpiresAt":"soon","refreshToken":"refresh",)"
                             R"("refreshTokenExpiresAt":"later","avatar":"","accountID":"id","minecraftProfile":)"
                             R"({"uuid":"uuid","name":"name"},"type":"msa","userProperties":[],"username":"user",)"
                             R"("xuid":null})");
    EXPECT_TRUE(convert_account_data_to_object(document, id) == account);
    // Unlike format_timestamp, expiry_text leaves out the fraction when the time falls on a whole
    // second; otherwise it writes six digits.
    for (const char* time : {"2024-05-01T10:00:00Z", "2024-05-01T10:00:00.250000Z"})
        EXPECT_EQ(expiry_text(parse_timestamp(time).value()), time);
}

TEST(AccountDocument, IsJudgedRepairedAndPruned)
{
    // The columns give the verdict without options, when fixing and when ignoring bad records. A
    // null avatar or property list can be mended, but an object in place of that list cannot, so
    // that record has to go. An active id that names nobody is mended in both modes; one of the
    // wrong type, or accounts that are no object, is beyond either.
    const struct {
        const char* pointer;
        Json value;
        bool valid, valid_when_fixing, valid_when_ignoring;
    } cases[]{
        {"/accounts/a/xuid", 7, true, true, true},
        {"/accounts/a/accessToken", "", true, true, true},
        {"/accounts/a/avatar", nullptr, false, true, true},
        {"/accounts/a/userProperties", nullptr, false, true, true},
        {"/accounts/a/userProperties", Json::object(), false, false, true},
        {"/accounts/a/accountID", "b", false, false, true},
        {"/accounts/a/minecraftProfile/name", 1, false, false, true},
        {"/accounts/a", "text", false, false, true},
        {"/activeAccountId", "nobody", false, true, true},
        {"/activeAccountId", 1, false, false, false},
        {"/accounts", Json::array(), false, false, false},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(fmt::format("{} = {}", row.pointer, row.value.dump()));
        Json damaged = document_of({"a", "b"});
        set_current_account_id(damaged, "a");
        damaged[Json::json_pointer(row.pointer)] = row.value;
        // The copies are taken before any check, because the two modes change the document they
        // are given.
        Json fixed = damaged;
        Json pruned = damaged;

        EXPECT_EQ(is_accounts_valid(damaged), row.valid);
        EXPECT_EQ(is_accounts_valid(fixed, true), row.valid_when_fixing);
        // The second call passes no options, so it succeeds only if the first really changed the
        // document instead of just overlooking the fault. After pruning, this also means that the
        // active id, set to a above, names a record that is left.
        EXPECT_EQ(is_accounts_valid(fixed), row.valid_when_fixing);
        EXPECT_EQ(is_accounts_valid(pruned, false, true), row.valid_when_ignoring);
        EXPECT_EQ(is_accounts_valid(pruned), row.valid_when_ignoring);
    }

    // The check stops at the first failure, so a document of the wrong shape says nothing of its records.
    const LogRecorder log;
    Json misshapen = document_of({"a"});
    misshapen["activeAccountId"] = 1;
    misshapen["accounts"]["a"]["avatar"] = "data:image/jpg;base64,";
    EXPECT_FALSE(is_accounts_valid(misshapen));
    EXPECT_FALSE(is_accounts_valid(misshapen, true, true));
    EXPECT_THAT(log.text(), Not(HasSubstr("Unsupported image type")));
}

TEST(AccountDocument, EditsKeepTheOrderAndARealCurrentAccount)
{
    Json document = document_of({"c", "a", "b"});
    set_current_account_id(document, "a");
    // This is a copy, so the new name does not reach the document before add_account stores it.
    Json record = get_account(document, "c");
    record["username"] = "renamed";

    EXPECT_EQ(error_of<AccountException>([&] { add_account(document, record); }), "Account id c already exists.");
    // The record still carries the id c, so it may not be stored under a.
    EXPECT_EQ(error_of<AccountException>([&] { update_account(document, "a", record); }),
              "Provided account data is not valid.");
    EXPECT_EQ(error_of<AccountKeyNotFoundException>([&] { set_current_account_id(document, "x"); }),
              "Specified account id x not found.");

    // The last argument permits replacing the record that exists. Removing the active a then makes
    // c active, and removing b, which is not active, leaves that alone.
    add_account(document, record, true);
    remove_account(document, "a");
    EXPECT_EQ(text_at(*get_current_account(document), "username"), "renamed");
    remove_account(document, "b");
    EXPECT_EQ(get_current_account_id(document), "c");
    // With the last account gone the active id must be reset too, or the document would differ
    // from the sample.
    remove_account(document, "c");
    EXPECT_EQ(document, get_account_sample());
}

TEST(AccountAvatar, MustBeStrictBase64OfAKnownImageType)
{
    // An empty text means no avatar, and a header without data is accepted as well.
    for (const char* good : {"", "data:image/png;base64,", "data:image/svg+xml;base64,QQ=="})
        EXPECT_TRUE(is_valid_account_avatar(good)) << good;
    // In turn: a file name, capitals in the scheme, no base64 marker, a type that is no image, an
    // unknown image type, missing padding, and a line break in the data.
    for (const char* bad : {"head.png", "DATA:image/png;base64,", "data:image/png,QQ==", "data:text/plain;base64,",
                            "data:image/jpg;base64,", "data:image/png;base64,QQ", "data:image/png;base64,QQ\n=="})
        EXPECT_FALSE(is_valid_account_avatar(bad)) << bad;

    Json document = document_of({"a"});
    save_account_avatar_bytes(document, "a", "A");
    EXPECT_THROW(save_account_avatar_bytes(document, "a", ""), AccountSaveException);
    EXPECT_THROW(save_account_avatar(document, "a", "head.png"), AccountSaveException);
    EXPECT_EQ(get_account_avatar(document, "a"), "data:image/png;base64,QQ==");

    // Up to the longest that a record may hold, and not a byte past it.
    const std::string header = "data:image/png;base64,";
    // Base64 comes in groups of four, so the room after the header is rounded down. Were the limit
    // 100, the 22 characters of the header would leave 78, hence 76 letters and 98 in all; four
    // more would pass the limit.
    const auto longest = header + std::string((MAX_AVATAR_LENGTH - header.size()) / 4 * 4, 'Q');
    EXPECT_TRUE(is_valid_account_avatar(longest));
    EXPECT_FALSE(is_valid_account_avatar(longest + "QQQQ"));
    save_account_avatar(document, "a", longest);
    EXPECT_EQ(error_of<AccountSaveException>([&] { save_account_avatar(document, "a", longest + "QQQQ"); }),
              fmt::format("Invalid account avatar of {} bytes", longest.size() + 4));
    // The limit applies to the encoded text, which is a third longer than the bytes, so bytes of
    // exactly that length are already too many.
    EXPECT_THROW(save_account_avatar_bytes(document, "a", std::string(MAX_AVATAR_LENGTH, 'A')), AccountSaveException);
    Json record = get_account(document, "a");
    record["avatar"] = longest + "QQQQ";
    // A whole record is held to the same limit as a single avatar, even when it replaces one.
    EXPECT_THROW(add_account(document, record, true), AccountException);
    EXPECT_EQ(get_account_avatar(document, "a"), longest);
}

// Each test gets its own instance and thus a fresh folder. The folder must stay declared first,
// since members are initialized in order and both paths are built from it.
class AccountFile : public testing::Test {
protected:
    TempDir folder;
    const fs::path file = folder / "accounts.json";
    const fs::path backup = folder / "accounts.json.bak";
};

TEST_F(AccountFile, DropsAnAvatarFarLargerThanAnyHeadThatAnEarlierLauncherSaved)
{
    Json document = document_of({"a", "b"});
    // Eight MiB of one letter divides evenly by four, so the text is well-formed and its length is
    // the sole reason to drop it. Loading gives up the avatar and keeps the account, where saving
    // one this long is refused.
    document["accounts"]["a"]["avatar"] = "data:image/png;base64," + std::string(std::size_t{8} << 20U, 'Q');
    document["accounts"]["b"]["avatar"] = "data:image/png;base64,QQ==";
    write_file(file, dump_json(document));

    const LogRecorder log;
    const Json read = read_account_file(file);
    EXPECT_EQ(get_account_avatar(read, "a"), "");
    EXPECT_EQ(get_account_avatar(read, "b"), "data:image/png;base64,QQ==");
    EXPECT_EQ(convert_account_data_to_object(read, "a").access_token,
              convert_account_data_to_object(document, "a").access_token);
    EXPECT_THAT(log.text(), HasSubstr("Dropping the avatar of account a"));
}

TEST_F(AccountFile, KeepsOneEarlierGenerationAndOnlyItsOwnerCanReadEither)
{
    write_file(file, dump_json(document_of({"a"})));
    // Opened to everyone first, so that the narrow permissions at the end must come from the save,
    // for the backup too.
    fs::permissions(file, fs::perms::all);

    create_or_save_account_file(document_of({"b"}), file);
    // Without a backup the earlier one is left as it is: it still holds a, not the b that is being
    // replaced.
    create_or_save_account_file(document_of({"c"}), file, {.create_backup = false});

    EXPECT_EQ(read_account_file(file), document_of({"c"}));
    EXPECT_EQ(read_account_file(backup), document_of({"a"}));
    EXPECT_THAT(files_under(folder.path()), ElementsAre("accounts.json", "accounts.json.bak"));
    for (const auto& path : {file, backup})
        EXPECT_EQ(fs::status(path).permissions(), fs::perms::owner_read | fs::perms::owner_write) << path;
}

TEST_F(AccountFile, StaysInPlaceWhenASaveFailsOrIsRefused)
{
    create_or_save_account_file(document_of({"a"}), file);
    EXPECT_EQ(error_of<AccountSaveException>([&] { create_or_save_account_file(Json::array(), file); }),
              "Refusing to save invalid account data.");
    EXPECT_THROW(create_or_save_account_file(document_of({}), file, {.overwrite = false}), AccountSaveException);

    // Has to come after the first save, which puts the file there that must survive. The empty
    // document is valid, so the failure below comes from writing and not from a refusal.
    const FullFileSystem full(folder.path(), {"accounts.json"});
    EXPECT_THAT(error_of<AccountSaveException>([&] { create_or_save_account_file(document_of({}), file); }),
                HasSubstr("Unable to save account file: "));
    EXPECT_EQ(read_account_file(file), document_of({"a"}));
}

TEST_F(AccountFile, IsRefusedWithoutBeingQuoted)
{
    // Reads the file anew at each call, so the same lambda serves for a missing file, JSON of the
    // wrong shape and JSON that breaks off.
    const auto refusal = [&] { return error_of<AccountLoadException>([&] { read_account_file(file); }); };
    EXPECT_THAT(refusal(), HasSubstr("Account file does not exist: "));
    write_file(file, "[]");
    EXPECT_EQ(refusal(), "Account file contains invalid account data.");
    // The doubled brace is one literal brace to fmt. The string is left unclosed right after the
    // token, where a parser's own message might quote the text it stopped at.
    write_file(file, fmt::format(R"({{"accessToken": "{})", TOKEN_MARK));
    EXPECT_THAT(refusal(), AllOf(HasSubstr("Unable to read account file: "), Not(HasSubstr(TOKEN_MARK))));
}

} // namespace
} // namespace brackwood
