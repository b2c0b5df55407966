#include "core_lib/common/file_claim.hpp"

#include "core_lib/common/digest.hpp"
#include "core_lib/common/files.hpp"
#include "core_lib/log/logger.hpp"

#include <atomic>
#include <mutex>

// A record is a file "<group>.<random part>" that holds the kind and the path, each on a line. The group names the
// folder of the path, so that the sweep before a download reads only the records of that folder. A record is written
// as "<random part>.new", locked, and only then given its name, so that a sweep never meets one that is half-written or
// not yet locked. Its content never changes after that, which matters on Windows: there a locked file cannot be read.

namespace brackwood {

namespace {

constexpr std::string_view BEING_WRITTEN = ".new";

struct ClaimsFolder {
    std::mutex mutex;
    std::optional<fs::path> path;
};

ClaimsFolder& claims_folder_setting()
{
    static ClaimsFolder setting;
    return setting;
}

std::string group_of(const fs::path& folder)
{
    return digest_of(fs::absolute(folder).lexically_normal().generic_string()).substr(0, 16);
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

/// The kind and the path of a well-formed record. Absent for anything else, which is left as it is.
std::optional<std::pair<FileClaim::Kind, fs::path>> read_record(const fs::path& record)
{
    std::error_code error;
    const bool plain = fs::symlink_status(record, error).type() == fs::file_type::regular;
    if (!plain || fs::file_size(record, error) > MAX_RECORD_SIZE || error)
        return std::nullopt;
    const auto lines = split(read_file(record), '\n');
    if (lines.size() != 3 || !lines[2].empty() || (lines[0] != "file" && lines[0] != "folder"))
        return std::nullopt;
    return std::pair(lines[0] == "folder" ? FileClaim::Kind::Folder : FileClaim::Kind::File, fs::path(lines[1]));
}

/// Clears what the record names once no living process holds it, and then the record.
void clear_if_abandoned(const fs::path& record)
{
    // Read before it is locked, since Windows refuses to read what is locked.
    try {
        const auto claim = read_record(record);
        if (!claim) {
            core_logger.warning("Leaving {} alone, which is not a record of this launcher's", record);
            return;
        }
        const auto lock = FileLock::try_lock(record, {.create = false});
        if (lock && clear(claim->second, claim->first))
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

} // namespace

FileClaim::FileClaim(const fs::path& path, Kind kind) : path_(fs::absolute(path))
{
    // Without a record nothing is ever swept, so a file being made is as safe as with one.
    const auto folder = usable_claims_folder();
    if (!folder)
        return;
    const auto unnamed = *folder / (generate_random_suffix() + std::string(BEING_WRITTEN));
    try {
        auto output = OutputFile(unnamed, true, true);
        output.write(fmt::format("{}\n{}\n", name_of(kind), path_.string()));
        output.close();
        lock_ = FileLock::try_lock(unnamed, {.create = false});
        if (!lock_)
            throw FileError(std::errc::device_or_resource_busy, fmt::format("Unable to lock the claim {}", unnamed));
        record_ = *folder / (group_of(path_.parent_path()) + "." + generate_random_suffix());
        fs::rename(unnamed, record_);
    } catch (...) {
        std::error_code ignored;
        fs::remove(unnamed, ignored);
        throw;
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

void set_claims_folder(fs::path folder)
{
    auto& setting = claims_folder_setting();
    const std::scoped_lock lock(setting.mutex);
    setting.path = fs::absolute(folder);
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
            clear_if_abandoned(record);
    });
}

void remove_all_abandoned()
{
    for_each_record([](const fs::path& record, const std::string& name) {
        if (name.ends_with(BEING_WRITTEN))
            remove_if_never_finished(record);
        else
            clear_if_abandoned(record);
    });
}

} // namespace brackwood
