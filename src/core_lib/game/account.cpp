/*
 * Reads, checks, edits and writes the accounts document, a JSON object of records by id plus the
 * id of the current one. Loading parses the file, clears oversized avatars and then demands a
 * valid document; saving demands the same before it touches the disk. Edits of an existing account
 * look up its id first, and a new or replacing record is checked before it is stored. The validity
 * checks come in two kinds: those on const JSON only judge, while those on mutable JSON may also
 * repair or drop records.
 */
#include "core_lib/game/account.hpp"

#include "core_lib/common/data_url.hpp"
#include "core_lib/common/files.hpp"
#include "core_lib/log/logger.hpp"

#include <utility>

namespace brackwood {

std::string expiry_text(Timestamp time)
{
    // Flooring leaves a time on a whole second unchanged, so equality means there is no fraction:
    // 10:00:00 asks for 0 digits, 10:00:00.25 for 6.
    return format_timestamp(time, time == std::chrono::floor<std::chrono::seconds>(time) ? 0 : 6);
}

} // namespace brackwood

namespace brackwood::account_document {

// An avatar's type is looked up here as a whole, so "image/png;charset=x" is not covered by
// "image/png".
const std::vector<std::string> SUPPORT_DATA_URL_IMAGE_TYPE{"image/apng",    "image/avif", "image/bmp",
                                                           "image/gif",     "image/jpeg", "image/png",
                                                           "image/svg+xml", "image/tiff", "image/vnd.microsoft.icon",
                                                           "image/webp"};

namespace {

constexpr const char* RECORDS = "accounts";
constexpr const char* CURRENT_ID = "activeAccountId";

/// Keeps the default for a member that is absent or of the wrong type.
void read_record_value(const Json& value, std::string& field)
{
    if (value.is_string())
        field = value.get<std::string>();
}

void read_record_value(const Json& value, Json& field)
{
    if (value.is_array())
        field = value;
}

void read_record_value(const Json& value, std::optional<std::string>& field)
{
    // Unlike the two overloads above, this one overwrites in either case: anything but a text
    // clears the field.
    field = value.is_string() ? std::optional(value.get<std::string>()) : std::nullopt;
}

bool has_texts(const Json& object, std::initializer_list<const char*> keys)
{
    // An absent key reads as null, so it fails here just like a value of the wrong type.
    return std::ranges::all_of(keys, [&](const char* key) { return member(object, key).is_string(); });
}

/// The part of a record that is never repaired.
bool has_identity(const Json& record, const std::optional<std::string>& account_id)
{
    // Only the presence of texts is tested, so an empty token passes, and "xuid" may be absent.
    // With an id given, "accountID" must equal it, which ties a record to the key it is stored
    // under.
    return has_texts(record, {"accessToken", "accessTokenExpiresAt", "refreshToken", "refreshTokenExpiresAt",
                              "accountID", "type", "username"}) &&
           (!account_id || text_at(record, "accountID") == account_id) &&
           has_texts(member(record, "minecraftProfile"), {"uuid", "name"});
}

bool is_record_valid(const Json& record, const std::optional<std::string>& account_id)
{
    // Asks for the same as `check_record`, but cannot repair: an absent "userProperties" or
    // "avatar" fails. The two must be kept in step, or a repaired document could be refused when
    // it is saved.
    const auto avatar = text_at(record, "avatar");
    return has_identity(record, account_id) && member(record, "userProperties").is_array() && avatar &&
           is_valid_account_avatar(*avatar);
}

/// The member, after a missing or null one has been given `repair` when that is allowed.
const Json& repaired(Json& record, const char* key, const Json& repair, bool fix_wrong)
{
    // A member of the wrong type is not null, so it stays as it is and is refused by the caller's
    // own type check.
    if (fix_wrong && member(record, key).is_null())
        record[key] = repair;
    // Looked up again, as the assignment above may just have created the member.
    return member(record, key);
}

/// Step by step, so that a repair is made only when every earlier step passed, and stays when a later one fails.
bool check_record(Json& record, const std::optional<std::string>& account_id, bool fix_wrong)
{
    // The identity comes first in the condition, so a record that lacks it is left untouched. A
    // record without "userProperties" and with a broken avatar gets its empty array here and still
    // fails below.
    if (!has_identity(record, account_id) || !repaired(record, "userProperties", Json::array(), fix_wrong).is_array())
        return false;
    // The repair is the empty text, which counts as a valid avatar, so a missing one cannot fail
    // the next line once it has been repaired.
    const Json& avatar = repaired(record, "avatar", "", fix_wrong);
    return avatar.is_string() && is_valid_account_avatar(avatar.get_ref<const std::string&>());
}

bool has_document_shape(const Json& accounts)
{
    // An absent current id reads as null and means that no account is current. Whether a text
    // names a record is left to `current_id_dangles`.
    const Json& current = member(accounts, CURRENT_ID);
    return member(accounts, RECORDS).is_object() && (current.is_null() || current.is_string());
}

bool current_id_dangles(const Json& accounts)
{
    // A document without a current id does not dangle; only a text with no record under it does.
    const auto current = get_current_account_id(accounts);
    return current && !is_account_exists(accounts, *current);
}

void make_first_current(Json& accounts)
{
    const Json& records = list_accounts(accounts);
    // An emptied document gets a null current id, which `has_document_shape` accepts. Otherwise
    // "first" is the first key in the document's own iteration order.
    accounts[CURRENT_ID] = records.empty() ? Json() : Json(records.begin().key());
}

void require_account(const Json& accounts, const std::string& account_id)
{
    if (!is_account_exists(accounts, account_id))
        throw AccountKeyNotFoundException(fmt::format("Specified account id {} not found.", account_id));
}

/// The same refusal, with the failed look-up as its cause.
void look_up_account(const Json& accounts, const std::string& account_id)
{
    if (is_account_exists(accounts, account_id))
        return;
    // Thrown and caught on the spot, because `std::throw_with_nested` takes its cause from the
    // exception being handled at that moment.
    try {
        throw KeyError(account_id);
    } catch (const KeyError&) {
        std::throw_with_nested(
            AccountKeyNotFoundException(fmt::format("Specified account id {} not found.", account_id)));
    }
}

void require_document(const Json& accounts)
{
    // Guards the writes that follow in the callers: indexing a document without this object could
    // create it silently instead of failing.
    if (!member(accounts, RECORDS).is_object())
        throw AccountException("Provided accounts document is not valid.");
}

void require_valid_record(bool valid)
{
    if (!valid)
        throw AccountException("Provided account data is not valid.");
}

Json parse_account_file(const fs::path& path)
{
    // Reading, the refusal of a byte-order mark and parsing share one handler, so callers see a
    // single type of exception with the real cause nested in it.
    try {
        const auto text = read_file(path);
        if (text.starts_with(BYTE_ORDER_MARK))
            throw JsonError("Unexpected byte-order mark");
        return parse_json(text);
    } catch (const std::exception& error) {
        std::throw_with_nested(AccountLoadException(fmt::format("Unable to read account file: {}", error.what())));
    }
}

void drop_oversized_avatars(Json& accounts)
{
    // Runs before the document has been checked, so it may have any shape. One without an object
    // of records is left for the validity check to refuse.
    Json* records = find_member(accounts, RECORDS);
    if (!records || !records->is_object())
        return;
    for (auto& [id, record] : records->items()) {
        const Json& avatar = member(record, "avatar");
        // A length of exactly 1048576 bytes is kept, the same bound as in
        // `is_valid_account_avatar`. If the two differed, an avatar could survive here and then
        // make the whole file invalid.
        if (avatar.is_string() && avatar.get_ref<const std::string&>().size() > MAX_AVATAR_LENGTH) {
            core_logger.warning("Dropping the avatar of account {}: {} bytes is far larger than any head", id,
                                avatar.get_ref<const std::string&>().size());
            // Comes after the log line, which still reads the length of the text that this
            // replaces.
            record["avatar"] = "";
        }
    }
}

} // namespace

Json get_account_sample()
{
    // Valid as it stands: no records, and a null current id.
    return {{RECORDS, Json::object()}, {CURRENT_ID, nullptr}};
}

Json create_account_data_from_object(const Account& account)
{
    Json record = Json::object();
    // `set_record_field` finds the entry by its member pointer, so "uuid" and "name" land in a
    // "minecraftProfile" object that the first of them creates. An absent `xuid` is written as
    // null.
    for_each_field(ACCOUNT_RECORD_FIELDS,
                   [&](const auto& field) { set_record_field(record, field.member, account.*field.member); });
    return record;
}

Account convert_account_data_to_object(const Json& accounts, const std::string& account_id)
{
    const Json& record = get_account(accounts, account_id);
    // The id given is a starting value: the loop replaces it with the record's "accountID" when
    // that is a text.
    Account account{.account_id = account_id};
    for_each_field(ACCOUNT_RECORD_FIELDS, [&](const auto& field) {
        const Json& holder = field.in_profile ? member(record, "minecraftProfile") : record;
        // The field's type picks the overload. A text that is missing keeps the default of
        // `Account`, so a record without "type" is read as "msa".
        read_record_value(member(holder, field.key), account.*field.member);
    });
    return account;
}

bool is_valid_account_avatar(std::string_view avatar, const std::vector<std::string>& support_type)
{
    constexpr std::string_view scheme = "data:";
    constexpr std::string_view encoding = ";base64";
    if (avatar.empty())
        return true;

    // Tested before the payload is decoded, so an enormous text costs no decoding.
    if (avatar.size() > MAX_AVATAR_LENGTH) {
        core_logger.info("Account avatar of {} bytes is far larger than any head", avatar.size());
        return false;
    }

    // Without a comma, `substr` takes the whole text as the header, which does no harm because the
    // test for `npos` below refuses it.
    const auto comma = avatar.find(',');
    const auto header = avatar.substr(0, comma);
    if (comma == std::string_view::npos || !header.starts_with("data:image/") || !header.ends_with(encoding))
        return false;

    // The header is known to have its prefix and suffix, which cannot overlap, so the subtraction
    // does not wrap. "data:image/png;base64" has 21 characters: 21 - 5 - 7 leaves the 9 of
    // "image/png", from offset 5.
    const auto type = header.substr(scheme.size(), header.size() - scheme.size() - encoding.size());
    if (!is_one_of(type, support_type)) {
        core_logger.info("Unsupported image type: {}", type);
        return false;
    }
    if (!decode_base64(avatar.substr(comma + 1))) {
        core_logger.info("Unable to decode account avatar: not valid Base64");
        return false;
    }
    return true;
}

bool check_account(Json& account, const std::optional<std::string>& account_id, bool fix_wrong)
{
    return check_record(account, account_id, fix_wrong);
}

bool is_account_valid(const Json& account_data)
{
    // A record on its own has no key to agree with, so its "accountID" need only be a text.
    return is_record_valid(account_data, std::nullopt);
}

bool is_account_valid(Json& account_data, bool fix_wrong)
{
    return check_record(account_data, std::nullopt, fix_wrong);
}

bool is_accounts_valid(const Json& accounts)
{
    if (!has_document_shape(accounts))
        return false;
    for (const auto& [id, record] : list_accounts(accounts).items()) {
        // The key is passed as the expected id, so a record stored under "a" whose "accountID" is
        // "b" makes the document invalid.
        if (!is_record_valid(record, id))
            return false;
    }
    return !current_id_dangles(accounts);
}

bool is_accounts_valid(Json& accounts, bool fix_wrong, bool ignore_invalid_account)
{
    if (!has_document_shape(accounts))
        return false;

    // The ids are gathered first and erased after the loop, since erasing during the iteration
    // would invalidate it.
    std::vector<std::string> invalid;
    for (auto& [id, record] : accounts[RECORDS].items()) {
        if (!check_record(record, id, fix_wrong))
            invalid.push_back(id);
    }
    // Repairs already made stay in `accounts` even though the answer is false.
    if (!invalid.empty() && !ignore_invalid_account)
        return false;
    for (const auto& id : invalid)
        accounts[RECORDS].erase(id);

    // With records "a" and "b" and "b" current, dropping an invalid "b" makes "a" current. A null
    // current id stays null, and with neither switch set a dangling one is left alone and fails
    // the document.
    if (current_id_dangles(accounts) && (fix_wrong || ignore_invalid_account))
        make_first_current(accounts);
    return !current_id_dangles(accounts);
}

const Json& list_accounts(const Json& accounts)
{
    return object_at(accounts, RECORDS);
}

bool is_account_exists(const Json& accounts, const std::string& account_id)
{
    return find_member(list_accounts(accounts), account_id) != nullptr;
}

const Json& get_account(const Json& accounts, const std::string& account_id)
{
    // Has to come first: `member` would answer null for an unknown id instead of throwing.
    look_up_account(accounts, account_id);
    return member(list_accounts(accounts), account_id);
}

Json& get_account(Json& accounts, const std::string& account_id)
{
    look_up_account(accounts, account_id);
    // The look-up above has shown that the key exists; otherwise this indexing would add a null
    // record.
    return accounts[RECORDS][account_id];
}

std::optional<std::string> get_current_account_id(const Json& accounts)
{
    return text_at(accounts, CURRENT_ID);
}

const Json* get_current_account(const Json& accounts)
{
    const auto current = get_current_account_id(accounts);
    // Null stands only for the absence of a current id. One that names no record throws from
    // `get_account`.
    return current ? &get_account(accounts, *current) : nullptr;
}

void set_current_account_id(Json& accounts, const std::optional<std::string>& account_id)
{
    if (account_id)
        require_account(accounts, *account_id);
    // Matters when the current id is being cleared. With an id given, the check above has already
    // found a record, and so the object that holds it.
    require_document(accounts);
    accounts[CURRENT_ID] = record_value(account_id);
}

std::string add_account(Json& accounts, const Json& account, bool overwrite)
{
    require_valid_record(is_account_valid(account));
    require_document(accounts);
    // The validity check has shown that "accountID" is a text, so the optional can be
    // dereferenced.
    auto id = *text_at(account, "accountID");
    if (!overwrite && is_account_exists(accounts, id))
        throw AccountException(fmt::format("Account id {} already exists.", id));
    // With `overwrite`, the old record is replaced whole, not merged, and members that only it had
    // are lost. The current id is not changed.
    accounts[RECORDS][id] = account;
    return id;
}

std::pair<Json&, std::string> create_account(const Account& account, Json& accounts)
{
    const auto id = add_account(accounts, create_account_data_from_object(account));
    // Looked up after the insertion, so the reference is to the stored copy inside `accounts`. It
    // must not be used once that record has been removed.
    return {get_account(accounts, id), id};
}

void update_account(Json& accounts, const std::string& account_id, Json& account_data, bool fix_wrong)
{
    require_account(accounts, account_id);
    // An update cannot rename an account: data whose "accountID" differs from `account_id` is
    // refused, and the stored record then stays as it was.
    require_valid_record(check_record(account_data, account_id, fix_wrong));
    accounts[RECORDS][account_id] = account_data;
}

void remove_account(Json& accounts, const std::string& account_id)
{
    look_up_account(accounts, account_id);
    // With no current account, the empty optional equals no id, so the removal leaves the null in
    // place.
    const bool was_current = get_current_account_id(accounts) == account_id;
    accounts[RECORDS].erase(account_id);
    if (was_current)
        make_first_current(accounts);
}

const Json& get_account_avatar(const Json& accounts, const std::string& account_id)
{
    const Json* avatar = find_member(get_account(accounts, account_id), "avatar");
    if (!avatar)
        throw AccountKeyNotFoundException(fmt::format("Account {} missing 'avatar' field", account_id));
    return *avatar;
}

void save_account_avatar(Json& accounts, const std::string& account_id, const std::string& avatar)
{
    require_account(accounts, account_id);
    Json& record = accounts[RECORDS][account_id];
    // An oversized avatar is reported by its length, so that the message does not repeat it.
    // Others are quoted in full.
    if (!is_valid_account_avatar(avatar))
        throw AccountSaveException(avatar.size() > MAX_AVATAR_LENGTH
                                       ? fmt::format("Invalid account avatar of {} bytes", avatar.size())
                                       : "Invalid account avatar: " + avatar);
    // Keeps the assignment below from turning a null record into an object that holds nothing but
    // an avatar.
    require_valid_record(record.is_object());
    record["avatar"] = avatar;
}

void save_account_avatar_bytes(Json& accounts, const std::string& account_id, std::string_view image)
{
    require_account(accounts, account_id);
    std::string avatar;
    try {
        avatar = bytes_to_data_url(image);
    } catch (const ValueError&) {
        std::throw_with_nested(AccountSaveException("Invalid account avatar bytes."));
    }
    // Type and length are checked on the encoded text. Base64 turns 3 bytes into 4 characters, so
    // an image of 786432 bytes already fills all 1048576, and its header takes it over the limit.
    save_account_avatar(accounts, account_id, avatar);
}

Json read_account_file(const fs::path& account_filepath)
{
    if (!path_exists(account_filepath))
        throw AccountLoadException(fmt::format("Account file does not exist: {}", account_filepath));
    Json accounts = parse_account_file(account_filepath);
    // Must come before the validity check, which would otherwise refuse the whole file for one
    // oversized avatar.
    drop_oversized_avatars(accounts);
    // With one argument this picks the overload that only judges, so a file with a missing member
    // is refused, not repaired.
    if (!is_accounts_valid(accounts))
        throw AccountLoadException("Account file contains invalid account data.");
    return accounts;
}

void create_or_save_account_file(const Json& accounts, const fs::path& account_filepath, const SaveOptions& options)
{
    if (!is_accounts_valid(accounts))
        throw AccountSaveException("Refusing to save invalid account data.");
    const bool exists = path_exists(account_filepath);
    if (exists && !options.overwrite)
        throw AccountSaveException(fmt::format("Account file already exists: {}", account_filepath));

    // Serialised before any file is touched, so a failure here leaves both the accounts file and
    // its backup as they were.
    const auto text = dump_stored_json(accounts);
    // Named after the file, so that the next start finds and removes what a crash left behind: it may hold tokens.
    const ReplaceOptions privately{.owner_only = true, .keep_link = true, .temp_suffix = ".tmp"};
    if (exists && options.create_backup) {
        const auto backup = options.account_file_bak_filepath.value_or(with_suffix(account_filepath, ".bak"));
        // The callback is optional, and calling an empty `std::function` would throw and so stop
        // the save.
        if (const auto skipped = back_up_file(account_filepath, backup, privately); skipped && options.backup_skipped)
            options.backup_skipped(*skipped);
    }
    try {
        // Only a `std::system_error` becomes an `AccountSaveException`; an exception of another
        // type passes through unchanged.
        replace_file(account_filepath, text, privately);
    } catch (const std::system_error& error) {
        std::throw_with_nested(AccountSaveException(fmt::format("Unable to save account file: {}", error.what())));
    }
}

} // namespace brackwood::account_document
