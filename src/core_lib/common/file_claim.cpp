#include "core_lib/common/file_claim.hpp"

#include "core_lib/common/confine.hpp"
#include "core_lib/common/files.hpp"
#include "core_lib/log/logger.hpp"

#include <QCryptographicHash>

#include <atomic>
#include <charconv>
#include <mutex>

// A record is a file "<group>.<random part>" that holds, each on a line, the kind, the folder of records that it was
// written in, the path (relative to the work directory when it lies inside, else absolute), the identity of the folder
// of records, and, once the file or folder is made, the identity of what was made. The group names the folder of the
// path in the same form, so that the sweep before a download reads only the records of that folder. A record is
// written as "<random part>.new", locked, and only then given its name, so that a sweep never meets one that is
// half-written or not yet locked. Once the file is made, a record with its identity takes the name in one rename, and
// the lock of the earlier one is let go only after that. Where the system can, a file is made without a name and given
// one only after that, so a kill never leaves it unknown at its name; a folder, or a file on another system, is
// recorded at once after it is made, and what a kill leaves in that instant stays. The content of a record never
// changes, which matters on Windows: there a locked file cannot be read.
//
// Whatever can write in the folder of records can write a record, and a copy of the work directory carries records
// that no process holds, naming what their links lead to as well. So a record is obeyed only for what this launcher
// itself made, where it makes it: a staged sibling or a workspace, inside the work directory or the folder being
// downloaded into, never older than the record, and only while it is the very file or folder that was made. A folder
// is known by what a remount leaves it, the file system's own name, its number and its time of birth, so the disk that
// comes back under another device number after a power cut is still the one that wrote its records, and a copy of the
// folder is another. A copy's record still names the copy's own file inside its work directory, where no link on the
// way could lead to what the original shares: that alone it clears. What else a record names is left as it is.

namespace brackwood {

namespace {

constexpr std::string_view BEING_WRITTEN = ".new";

struct ClaimsFolder {
    std::mutex mutex;
    std::optional<fs::path> path;
    fs::path work_dir;
};

/// A record's files are no older than the record, but a file system may keep their times coarsely.
constexpr auto TIME_GRAIN = std::chrono::seconds(2);

ClaimsFolder& claims_folder_setting()
{
    static ClaimsFolder setting;
    return setting;
}

fs::path normal(const fs::path& path)
{
    auto absolute = fs::absolute(path).lexically_normal();
    return absolute.has_filename() ? absolute : absolute.parent_path();
}

/// How a record names `path`: relative to the work directory inside it, so that in a copy it names the copy's file.
fs::path recorded_form(const fs::path& path)
{
    const auto absolute = normal(path);
    const auto relative = absolute.lexically_relative(claimed_work_dir());
    if (relative.empty() || relative == "." || *relative.begin() == "..")
        return absolute;
    return relative;
}

/// The SHA-1 of the folder's name, by Qt's digest: the first use of OpenSSL's loads its providers, which a launcher at
/// rest would otherwise keep for a name this short.
std::string group_of(const fs::path& folder)
{
    const auto name = recorded_form(folder).generic_string();
    return QCryptographicHash::hash(QByteArrayView(name.data(), static_cast<qsizetype>(name.size())),
                                    QCryptographicHash::Sha1)
        .toHex()
        .left(16)
        .toStdString();
}

const char* name_of(FileClaim::Kind kind)
{
    return kind == FileClaim::Kind::Folder ? "folder" : "file";
}

void remove_record(const fs::path& record)
{
    std::error_code error;
    if (!fs::remove(record, error) && error)
        core_logger.warning("Unable to remove the claim {}: {}", record, error.message());
}

/// Whether anything of the kind stands at `path`. A link is never followed: what it leads to is not ours.
bool holds(const fs::path& path, FileClaim::Kind kind)
{
    std::error_code unreadable;
    const auto type = fs::symlink_status(path, unreadable).type();
    if (type == fs::file_type::not_found)
        return false;
    return (type == fs::file_type::directory) == (kind == FileClaim::Kind::Folder);
}

/// Answers whether nothing that the record names is left.
bool clear(const fs::path& path, FileClaim::Kind kind)
{
    if (!holds(path, kind))
        return true;
    std::error_code error;
    if (kind == FileClaim::Kind::Folder)
        fs::remove_all(path, error);
    else
        fs::remove(path, error);
    if (error) {
        core_logger.warning("Unable to remove {}, which a killed process left unfinished: {}", path, error.message());
        return false;
    }
    core_logger.info("Removed {}, which a killed process left unfinished", path);
    return true;
}

/// A record holds a kind and a path, each on a line: anything far longer, or not a plain file, is none of ours.
constexpr std::uintmax_t MAX_RECORD_SIZE = 64 * 1024;

struct Record {
    FileClaim::Kind kind;
    std::string path; ///< As it was recorded.
    /// Absent in the records of earlier launchers, which are never obeyed.
    std::optional<FileIdentity> written_by;
    /// Absent until what the record names was made.
    std::optional<FileIdentity> made;
};

std::string identity_text(const FileIdentity& identity)
{
    return fmt::format("{}:{}:{}", identity.volume, identity.file, identity.born);
}

std::optional<FileIdentity> identity_from(std::string_view text)
{
    const auto number = [](std::string_view digits) -> std::optional<std::uint64_t> {
        std::uint64_t value = 0;
        const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
        if (error != std::errc() || end != digits.data() + digits.size() || digits.empty())
            return std::nullopt;
        return value;
    };
    const auto parts = split(text, ':');
    if (parts.size() != 3)
        return std::nullopt;
    const auto volume = number(parts[0]);
    const auto file = number(parts[1]);
    const auto born = number(parts[2]);
    if (!volume || !file || !born)
        return std::nullopt;
    return FileIdentity{.volume = *volume, .file = *file, .born = *born};
}

/// A well-formed record. Absent for anything else, which is left as it is.
std::optional<Record> read_record(const fs::path& record)
{
    std::error_code error;
    const bool plain = fs::symlink_status(record, error).type() == fs::file_type::regular;
    if (!plain || fs::file_size(record, error) > MAX_RECORD_SIZE || error)
        return std::nullopt;
    auto lines = split(read_file(record), '\n');
    if (lines.size() < 3 || lines.size() > 6 || !lines.back().empty() || (lines[0] != "file" && lines[0] != "folder"))
        return std::nullopt;
    const auto kind = lines[0] == "folder" ? FileClaim::Kind::Folder : FileClaim::Kind::File;
    if (lines.size() == 3)
        return Record{.kind = kind, .path = std::move(lines[1])};
    // The folder of records is named on the second line for whoever reads the record; its identity is what counts.
    Record read{.kind = kind, .path = std::move(lines[2])};
    if (lines.size() >= 5 && !(read.written_by = identity_from(lines[3])))
        return std::nullopt;
    if (lines.size() == 6 && !(read.made = identity_from(lines[4])))
        return std::nullopt;
    return read;
}

/// Whether `name` is of the shape that a staged sibling has: the target's name, then a random part among its points,
/// last or before a closing ".tmp", as in "a.json.tmp.k3v9x0qa" or "1.20.json.k3v9x0qa.tmp".
bool is_staged_name(const std::string& name)
{
    const auto parts = split(name, '.');
    for (std::size_t i = 1; i < parts.size(); ++i) {
        if (is_random_suffix(parts[i]) && (i + 1 == parts.size() || (i + 2 == parts.size() && parts[i + 1] == "tmp")))
            return true;
    }
    return false;
}

/// Whether `name` is of the shape of a workspace: a prefix, then a random part.
bool is_workspace_name(const std::string& name)
{
    constexpr std::size_t RANDOM_PART = 8;
    return name.size() > RANDOM_PART && is_random_suffix(std::string_view(name).substr(name.size() - RANDOM_PART));
}

/// Where a sweep looks, and so what a record may name there.
struct Sweep {
    /// The folder before whose download it runs. Absent at start, which clears only inside the work directory.
    std::optional<fs::path> folder;
};

/// What a sweep does with what a record names.
struct Judgement {
    enum class Act { Clear, Later, Refuse } act;
    fs::path path;   ///< For `Clear`.
    std::string why; ///< For `Refuse`.
    /// Whether a copy's records wrote it, whose files cannot be what the record says was made: those are the
    /// original's.
    bool copied = false;
};

Judgement refuse(std::string why)
{
    return {.act = Judgement::Act::Refuse, .why = std::move(why)};
}

/// Whether nothing on the way from `folder` down to `path`, which lies under it, is a link: what is there is then this
/// folder's own, and not what a link shares with another.
bool reached_without_links(const fs::path& folder, const fs::path& path)
{
    auto reached = folder;
    for (const auto& part : path.lexically_relative(folder)) {
        reached /= part;
        std::error_code unknown;
        if (fs::is_symlink(fs::symlink_status(reached, unknown)))
            return false;
    }
    return true;
}

/// Whether this launcher could have made what the record names, there.
Judgement judge(const Record& record, const Sweep& sweep)
{
    fs::path path(record.path);
    const bool in_work_dir = path.is_relative();
    if (in_work_dir) {
        const auto inside = try_confine(claimed_work_dir(), record.path);
        if (!inside)
            return refuse("it leads out of the work directory");
        path = *inside;
    }
    if (!record.written_by)
        return refuse("it does not tell which folder of records wrote it");
    // A copy of the folder of records has the same paths and contents, but not the same identity, which a remount
    // keeps. Its records name the copy's own files where the path stays in the copy, and the original's where it leaves
    // it, either by a path of its own or through a link in the copy.
    const bool copied = record.written_by != file_identity(claims_folder());
    if (copied && !in_work_dir)
        return refuse("another folder's records wrote it, as in a copy of the work directory, and it lies outside");
    if (copied && !reached_without_links(claimed_work_dir(), path))
        return refuse("another folder's records wrote it, as in a copy of the work directory, and a link on its way "
                      "may lead to what the copy shares with the original");
    // Outside the work directory, as through a link in it, only a download into its folder knows that folder for one
    // of this launcher's.
    const auto act =
        sweep.folder || resolves_inside(claimed_work_dir(), path) ? Judgement::Act::Clear : Judgement::Act::Later;
    if (sweep.folder && path.parent_path() != normal(*sweep.folder))
        return refuse("it lies outside the folder that it is filed under");
    const auto name = path.filename().string();
    if (record.kind == FileClaim::Kind::File && !is_staged_name(name))
        return refuse("it is not named as a staged file is");
    if (record.kind == FileClaim::Kind::Folder) {
        const auto records = claims_folder();
        if (!is_workspace_name(name) || !resolves_inside(normal(records.parent_path()), path) ||
            resolves_inside(records, path))
            return refuse("it is not a workspace in the launcher's temporary folder");
    }
    return {.act = act, .path = std::move(path), .copied = copied};
}

/// A file that was there before the record was written was not made under it.
bool older_than(const fs::path& path, const fs::path& record)
{
    std::error_code unreadable;
    const auto made = fs::last_write_time(path, unreadable);
    if (unreadable)
        return false;
    const auto recorded = fs::last_write_time(record, unreadable);
    return !unreadable && made + TIME_GRAIN < recorded;
}

/// Clears what the record names once no living process holds it, and then the record.
void clear_if_abandoned(const fs::path& record, const Sweep& sweep)
{
    // Read before it is locked, since Windows refuses to read what is locked.
    try {
        const auto claim = read_record(record);
        if (!claim) {
            core_logger.warning("Leaving {} alone, which is not a record of this launcher's", record);
            return;
        }
        const auto lock = FileLock::try_lock(record, {.create = false});
        if (!lock)
            return;
        auto judgement = judge(*claim, sweep);
        // A staged file is only ever made a regular file, so whatever else took its name is another's; and the time of
        // a link would be that of what it leads to.
        if (judgement.act == Judgement::Act::Clear && claim->kind == FileClaim::Kind::File &&
            anything_at(judgement.path) && !is_plain_file(judgement.path))
            judgement = refuse("it is not a regular file");
        // A copy's file has an identity of its own: that it is where the copy's record says one was made, and of
        // what was made there, with no link on its way, and no older than the record, is all that tells it then.
        if (judgement.act == Judgement::Act::Clear && anything_at(judgement.path) &&
            (!claim->made || (!judgement.copied && claim->made != file_identity(judgement.path))))
            judgement = refuse("it is not what the launcher made there");
        if (judgement.act == Judgement::Act::Clear && holds(judgement.path, claim->kind) &&
            older_than(judgement.path, record))
            judgement = refuse("it is older than the record");
        if (judgement.act == Judgement::Act::Refuse) {
            core_logger.warning("Leaving {} alone, which the record {} names, since {}; the record goes", claim->path,
                                record.filename(), judgement.why);
            remove_record(record);
        }
        if (judgement.act != Judgement::Act::Clear)
            return;
        const auto& path = judgement.path;
        if (clear(path, claim->kind))
            remove_record(record);
    } catch (const std::system_error&) {
        return; // Cleared by another sweep meanwhile.
    }
}

/// A record that was never given its name names nothing that was made.
void remove_if_never_finished(const fs::path& record)
{
    using namespace std::chrono_literals;
    std::error_code unreadable;
    const auto age = fs::file_time_type::clock::now() - fs::last_write_time(record, unreadable);
    if (unreadable || age < 1min)
        return;
    try {
        if (const auto lock = FileLock::try_lock(record, {.create = false}))
            remove_record(record);
    } catch (const std::system_error&) {
        return; // Gone meanwhile.
    }
}

template <typename Visit>
void for_each_record(const Visit& visit)
{
    const auto folder = claims_folder();
    std::vector<fs::path> records;
    std::error_code unreadable;
    if (fs::symlink_status(folder, unreadable).type() != fs::file_type::directory)
        return; // Whatever a link there leads to is not the launcher's to sweep.
    for (const auto& entry : fs::directory_iterator(folder, unreadable))
        records.push_back(entry.path());
    for (const auto& record : records)
        visit(record, record.filename().string());
}

/// Absent where something else stands at its name, such as a file or a link that a crash or another program left.
/// That is not ours to remove, and records kept through a link could be anyone's.
std::optional<fs::path> usable_claims_folder()
{
    auto folder = claims_folder();
    std::error_code error;
    if (fs::create_directories(folder, error))
        fs::permissions(folder, fs::perms::owner_all, error); // Not every file system has permissions.
    if (fs::symlink_status(folder, error).type() == fs::file_type::directory)
        return folder;
    static std::atomic_flag warned;
    if (!warned.test_and_set())
        core_logger.warning("Unable to keep records of the files being made: {} is not a folder. What a killed "
                            "launcher leaves half-made will stay.",
                            folder);
    return std::nullopt;
}

/// Writes `content` as a record, locked, and gives it the name `record`, in place of any record there.
FileLock write_record(const fs::path& folder, std::string_view content, const fs::path& record)
{
    const auto unnamed = folder / (generate_random_suffix() + std::string(BEING_WRITTEN));
    try {
        auto output = OutputFile(unnamed, true, true);
        output.write(content);
        output.close();
        auto lock = FileLock::try_lock(unnamed, {.create = false});
        if (!lock)
            throw FileError(std::errc::device_or_resource_busy, fmt::format("Unable to lock the claim {}", unnamed));
        fs::rename(unnamed, record);
        return std::move(*lock);
    } catch (...) {
        std::error_code ignored;
        fs::remove(unnamed, ignored);
        throw;
    }
}

} // namespace

FileClaim::FileClaim(const fs::path& path, Kind kind) : path_(fs::absolute(path))
{
    // Without a record nothing is ever swept, so a file being made is as safe as with one.
    const auto folder = usable_claims_folder();
    if (!folder)
        return;
    const auto written_by = file_identity(*folder);
    if (!written_by)
        return;
    content_ = fmt::format("{}\n{}\n{}\n{}\n", name_of(kind), folder->string(), recorded_form(path_).generic_string(),
                           identity_text(*written_by));
    const auto record = *folder / (group_of(path_.parent_path()) + "." + generate_random_suffix());
    try {
        lock_ = write_record(*folder, content_, record);
    } catch (const std::system_error& error) {
        // As where the folder of records is another user's, whose temp/ leads to the same shared folder as this one's:
        // the file is then made as it is where no folder of records can be had at all.
        static std::atomic_flag warned;
        if (!warned.test_and_set())
            core_logger.warning("Unable to keep records of the files being made in {}: {}. What a killed launcher "
                                "leaves half-made will stay.",
                                *folder, error.what());
        return;
    }
    record_ = record;
}

void FileClaim::made(const FileIdentity& identity)
{
    if (record_.empty())
        return;
    // Until the record holds what was made, a kill leaves it where it is: it is only ever cleared as what it is.
    try {
        auto lock = write_record(record_.parent_path(), content_ + identity_text(identity) + "\n", record_);
        lock_ = std::move(lock);
    } catch (const std::system_error& error) {
        core_logger.warning("Unable to record {} as made: {}. Should the launcher be killed, it stays.", path_,
                            error.what());
    }
}

FileClaim::~FileClaim()
{
    if (!anything_at(path_))
        disown();
}

void FileClaim::disown()
{
    if (!record_.empty())
        remove_record(std::exchange(record_, {}));
}

void set_claims_folder(fs::path folder, fs::path work_dir)
{
    auto& setting = claims_folder_setting();
    const std::scoped_lock lock(setting.mutex);
    setting.path = normal(folder);
    setting.work_dir = normal(work_dir);
}

fs::path claimed_work_dir()
{
    auto& setting = claims_folder_setting();
    const std::scoped_lock lock(setting.mutex);
    return setting.work_dir;
}

fs::path claims_folder()
{
    auto& setting = claims_folder_setting();
    const std::scoped_lock lock(setting.mutex);
    if (!setting.path)
        throw std::logic_error("No folder has been set for the claims of files being made");
    return *setting.path;
}

void remove_abandoned(const fs::path& folder)
{
    const auto group = group_of(folder) + ".";
    for_each_record([&](const fs::path& record, const std::string& name) {
        if (name.starts_with(group))
            clear_if_abandoned(record, {.folder = folder});
    });
}

void remove_all_abandoned()
{
    for_each_record([](const fs::path& record, const std::string& name) {
        if (name.ends_with(BEING_WRITTEN))
            remove_if_never_finished(record);
        else
            clear_if_abandoned(record, {});
    });
}

} // namespace brackwood
