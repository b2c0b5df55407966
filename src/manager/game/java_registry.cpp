#include "manager/game/java_registry.hpp"

#include "core_lib/common/files.hpp"
#include "core_lib/common/in_memory.hpp"
#include "core_lib/log/logger.hpp"

#include <QUuid>

#include <cmath>
#include <limits>

namespace brackwood {

namespace {

/// The text of a member that holds anything worth reading.
std::optional<std::string> filled(const Json& entry, std::string_view key)
{
    const auto& value = member(entry, key);
    return is_truthy(value) ? std::optional(display_text(value)) : std::nullopt;
}

fs::path stored_path(const Json& entry, std::string_view key)
{
    if (const auto text = text_at(entry, key))
        return *text;
    throw ValueError(fmt::format("\"{}\" must be a string", key));
}

int stored_major(const Json& entry)
{
    const auto& value = member(entry, "major");
    std::optional<double> major;
    if (value.is_number())
        major = value.get<double>();
    else if (value.is_string())
        major = parse_integer(trim(display_text(value)));
    if (!major || std::abs(*major) > std::numeric_limits<int>::max())
        throw ValueError("\"major\" must be a number");
    return static_cast<int>(*major);
}

fs::path stored_home(const Json& entry, const fs::path& executable)
{
    for (const char* key : {"homeDir", "home_dir"}) {
        if (filled(entry, key))
            return stored_path(entry, key);
    }
    return executable.parent_path().parent_path();
}

JavaRuntime runtime_from_dict(const Json& entry)
{
    const auto executable = stored_path(entry, "executable");
    return {.id = filled(entry, "id").value_or(QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString()),
            .major_version = stored_major(entry),
            .raw_version = filled(entry, "raw").value_or(display_text(member(entry, "major"))),
            .executable = executable,
            .home_dir = stored_home(entry, executable),
            .source = filled(entry, "source").value_or(runtime_source::SYSTEM),
            .component = text_at(entry, "component")};
}

/// One runtime that cannot be read costs that runtime only.
JavaRegistry::Runtimes read_runtimes(const fs::path& path)
{
    if (!is_file(path))
        throw FileError(std::errc::no_such_file_or_directory, fmt::format("{} is not a readable file", path));
    const auto document = read_json_file(path);
    if (!document.is_array())
        throw ValueError("JVM settings root must be a list");
    JavaRegistry::Runtimes runtimes;
    for (std::size_t i = 0; i < document.size(); ++i) {
        try {
            if (!document[i].is_object())
                throw ValueError("not an object");
            runtimes.push_back(runtime_from_dict(document[i]));
        } catch (const std::exception& error) {
            main_logger.warning("Skipped entry {} of the JVM settings: {}", i + 1, error.what());
        }
    }
    return runtimes;
}

/// Whether what stands at `path` can be kept aside as `set_aside` keeps it. A folder is the player's, whatever its
/// name, and so is what a link leads to: that is only ever copied, never moved.
bool can_set_aside(const fs::path& path)
{
    std::error_code unknown;
    const auto type = fs::symlink_status(path, unknown).type();
    if (type == fs::file_type::symlink) {
        const auto target = fs::canonical(path, unknown);
        if (unknown)
            return true; // A link that leads nowhere is never replaced, and `linked_file` says why.
        return is_plain_file(target) && fs::file_size(target, unknown) <= MAX_BYTES_IN_MEMORY && !unknown;
    }
    return type != fs::file_type::directory;
}

/// The player's link stays where it is: a copy of the file that it leads to goes aside, and the new list is written
/// to where the link leads. A file larger than any list could be is renamed instead, since a sparse file of gigabytes
/// would become a full copy on disk. A link that leads nowhere throws here, and so is never replaced. Gives the path
/// to write the new list to.
fs::path set_aside(const fs::path& path)
{
    if (!can_set_aside(path))
        throw FileError(std::errc::is_a_directory,
                        fmt::format("Unable to save the JVM settings: {} is left as it is, since it is not a file "
                                    "that the launcher may keep aside",
                                    path));
    const auto unreadable = linked_file(path);
    auto aside = with_suffix(unreadable, ".unreadable");
    if (anything_at(aside))
        aside = with_suffix(aside, "." + generate_random_suffix());
    if (fs::is_regular_file(unreadable) && fs::file_size(unreadable) <= MAX_BYTES_IN_MEMORY)
        fs::copy_file(unreadable, aside);
    else
        fs::rename(unreadable, aside);
    main_logger.warning("The unreadable JVM settings were kept as {}", aside);
    return unreadable;
}

} // namespace

Json JavaRuntime::to_dict() const
{
    return {{"id", id},
            {"major", major_version},
            {"raw", raw_version},
            {"executable", executable.generic_string()},
            {"homeDir", home_dir.generic_string()},
            {"source", source},
            {"component", component ? Json(*component) : Json()}};
}

JavaRegistry::JavaRegistry(fs::path path) : path_(std::move(path))
{
    if (!anything_at(path_))
        return;
    try {
        runtimes_ = read_runtimes(path_);
    } catch (const std::exception& error) {
        main_logger.warning("Unable to read JVM settings: {}", error.what());
        read_failure_ = error.what();
    }
}

std::optional<std::string> JavaRegistry::read_failure() const
{
    const std::scoped_lock lock(mutex_);
    return read_failure_;
}

bool JavaRegistry::is_kept_aside_on_save() const
{
    return can_set_aside(path_);
}

JavaRegistry::Runtimes JavaRegistry::list() const
{
    std::unique_lock lock(mutex_);
    auto runtimes = runtimes_;
    lock.unlock();
    for (auto& runtime : runtimes)
        runtime.valid = is_file(runtime.executable);
    return runtimes;
}

void JavaRegistry::edit(const std::function<void(Runtimes&)>& change)
{
    const std::scoped_lock lock(mutex_);
    change(runtimes_);
}

void JavaRegistry::save()
{
    const std::scoped_lock lock(mutex_);
    auto target = path_;
    if (read_failure_ && anything_at(path_))
        target = set_aside(path_);
    read_failure_.reset();

    auto document = Json::array();
    for (const auto& runtime : runtimes_)
        document.push_back(runtime.to_dict());
    constexpr bool ASCII_ONLY = true;
    replace_file(target, dump_stored_json(document, 4, ASCII_ONLY), {.keep_link = true, .temp_suffix = ".tmp"});
}

} // namespace brackwood
