#include "core_lib/common/archive.hpp"

#include "core_lib/common/digest.hpp"
#include "core_lib/common/disk_room.hpp"
#include "core_lib/common/files.hpp"
#include "core_lib/common/in_memory.hpp"
#include "core_lib/platform/platform.hpp"

#include <zip.h>

#include <algorithm>
#include <fstream>
#include <limits>

namespace brackwood {

namespace {

zip* open_archive(const fs::path& path)
{
    int code = 0;
    if (zip* handle = zip_open(path.string().c_str(), ZIP_RDONLY, &code))
        return handle;

    zip_error_t error;
    zip_error_init_with_code(&error, code);
    const auto message = fmt::format("Unable to open archive {}: {}", path, zip_error_strerror(&error));
    zip_error_fini(&error);
    if (code == ZIP_ER_NOENT)
        throw FileError(std::errc::no_such_file_or_directory, message);
    if (code == ZIP_ER_OPEN || code == ZIP_ER_READ)
        throw FileError(std::errc::io_error, message);
    throw ArchiveError(message);
}

std::string without_windows_root(const std::string& name)
{
    if (name.size() >= 2 && name[1] == ':')
        return name.substr(2);
    if (!name.starts_with("//"))
        return name;
    const auto host_end = name.find('/', 2);
    const auto share_end = host_end == std::string::npos ? host_end : name.find('/', host_end + 1);
    return share_end == std::string::npos ? std::string() : name.substr(share_end);
}

std::string as_windows_name(std::string component)
{
    std::ranges::replace_if(
        component,
        [](char c) {
            return contains_text(":<>|\"?*", {&c, 1});
        },
        '_');
    return component.erase(component.find_last_not_of(". ") + 1);
}

std::uint64_t little_endian(std::string_view bytes, std::size_t offset, std::size_t width)
{
    std::uint64_t value = 0;
    while (width-- > 0)
        value = value << 8U | static_cast<unsigned char>(bytes[offset + width]);
    return value;
}

/// Shorter than asked where the file is.
std::string read_at(std::ifstream& file, std::uint64_t offset, std::size_t size)
{
    std::string bytes(size, '\0');
    // A read that ran past the end would otherwise fail every later one.
    file.clear();
    file.seekg(static_cast<std::streamoff>(offset)).read(bytes.data(), std::ssize(bytes));
    bytes.resize(file.gcount());
    return bytes;
}

struct EndRecord {
    std::uint64_t position;
    bool zip64;
    bool on_one_disk;
    std::uint64_t entries;
    std::uint64_t directory_size;
    std::uint64_t directory_offset;
};

constexpr std::size_t END_RECORD_SIZE = 22;
constexpr std::size_t ZIP64_LOCATOR_SIZE = 20;
constexpr std::size_t ZIP64_RECORD_SIZE = 56;
constexpr std::size_t DIRECTORY_ENTRY_SIZE = 46;

/// The zip64 record that the locator before an end record names. It is looked for where the locator says first, as
/// libzip follows the locator there and takes its directory from that record alone, whatever stands elsewhere; then
/// right before the locator, where it stands when other bytes come before the archive and the locator's offset is off
/// by their length. libzip opens no such archive, but it is still one.
std::optional<EndRecord> zip64_record_before(std::ifstream& file, std::uint64_t position)
{
    if (position < ZIP64_LOCATOR_SIZE)
        return std::nullopt;
    const auto locator = read_at(file, position - ZIP64_LOCATOR_SIZE, ZIP64_LOCATOR_SIZE);
    if (locator.size() != ZIP64_LOCATOR_SIZE || !locator.starts_with("PK\6\7"))
        return std::nullopt;
    std::vector places{little_endian(locator, 8, 8)};
    if (position >= ZIP64_LOCATOR_SIZE + ZIP64_RECORD_SIZE)
        places.push_back(position - ZIP64_LOCATOR_SIZE - ZIP64_RECORD_SIZE);
    for (const auto at : places) {
        const auto zip64 = read_at(file, at, ZIP64_RECORD_SIZE);
        if (zip64.size() == ZIP64_RECORD_SIZE && zip64.starts_with("PK\6\6"))
            return EndRecord{.position = at,
                             .zip64 = true,
                             .on_one_disk = little_endian(zip64, 16, 4) == little_endian(zip64, 20, 4),
                             .entries = std::max(little_endian(zip64, 24, 8), little_endian(zip64, 32, 8)),
                             .directory_size = little_endian(zip64, 40, 8),
                             .directory_offset = little_endian(zip64, 48, 8)};
    }
    return std::nullopt;
}

/// Every end record in the file's tail, first to last. libzip reads the directory of each before it picks one, so a
/// record hidden in another's comment counts as much as the last.
std::vector<EndRecord> find_end_records(std::ifstream& file, std::uint64_t file_size)
{
    const auto tail_start = file_size - std::min<std::uint64_t>(file_size, END_RECORD_SIZE + 0xFFFF);
    const auto tail = read_at(file, tail_start, file_size - tail_start);
    std::vector<EndRecord> records;
    for (auto at = tail.find("PK\5\6"); at != std::string::npos && at + END_RECORD_SIZE <= tail.size();
         at = tail.find("PK\5\6", at + 1)) {
        const auto position = tail_start + at;
        if (auto zip64 = zip64_record_before(file, position))
            records.push_back(*zip64);
        else
            records.push_back({.position = position,
                               .zip64 = false,
                               .on_one_disk = little_endian(tail, at + 4, 2) == little_endian(tail, at + 6, 2),
                               .entries = std::max(little_endian(tail, at + 8, 2), little_endian(tail, at + 10, 2)),
                               .directory_size = little_endian(tail, at + 12, 4),
                               .directory_offset = little_endian(tail, at + 16, 4)});
    }
    return records;
}

// What libzip holds for a member beside its name: its record of the entry, its copy of the name and its index of names,
// which came to some 240 bytes where it was measured.
constexpr std::uint64_t LISTING_BYTES_PER_MEMBER = 300;

// libzip makes a record of 32 bytes for every extra field of the directory that it parses, however short, and copies
// the field's data into a block of its own, which costs that much again beside the data. A directory of empty extra
// fields thus takes eight times its size.
constexpr std::uint64_t LISTING_BYTES_PER_EXTRA_FIELD = 32;
constexpr std::uint64_t LISTING_BYTES_PER_EXTRA_DATA = 32;

struct Listing {
    std::uint64_t members = 0;
    std::uint64_t extra_fields = 0;
    std::uint64_t bytes = 0;
};

std::uint64_t saturating_sum(std::uint64_t a, std::uint64_t b)
{
    return b > std::numeric_limits<std::uint64_t>::max() - a ? std::numeric_limits<std::uint64_t>::max() : a + b;
}

/// Adds what libzip takes for the extra fields of one entry, parsed as libzip parses them: a field that runs past its
/// entry's end makes the archive one that libzip refuses.
void add_extra_fields(Listing& listing, std::string_view fields)
{
    for (std::size_t at = 0; fields.size() - at >= 4;) {
        const auto size = little_endian(fields, at + 2, 2);
        if (size > fields.size() - at - 4)
            return;
        ++listing.extra_fields;
        listing.bytes += LISTING_BYTES_PER_EXTRA_FIELD + (size > 0 ? size + LISTING_BYTES_PER_EXTRA_DATA : 0);
        at += 4 + size;
    }
}

/// Adds the extra fields of the directory that `end` places, entry by entry, skipping the names and comments: the
/// directory of a real archive takes a few MiB to list, but one of empty extra fields within the directory's bound
/// would take more than a GiB.
void add_directory_extra_fields(std::ifstream& file, const EndRecord& end, std::uint64_t directory, Listing& listing)
{
    constexpr std::size_t NAME_LENGTH_AT = 28;
    std::string entry(DIRECTORY_ENTRY_SIZE, '\0');
    std::string fields;
    file.clear();
    file.seekg(static_cast<std::streamoff>(end.directory_offset));
    for (std::uint64_t at = 0; at + DIRECTORY_ENTRY_SIZE <= directory;) {
        if (!file.read(entry.data(), DIRECTORY_ENTRY_SIZE) || !entry.starts_with("PK\1\2"))
            return;
        const auto name = little_endian(entry, NAME_LENGTH_AT, 2);
        const auto extra = little_endian(entry, NAME_LENGTH_AT + 2, 2);
        const auto comment = little_endian(entry, NAME_LENGTH_AT + 4, 2);
        fields.resize(extra);
        if (!file.ignore(static_cast<std::streamsize>(name)).read(fields.data(), std::ssize(fields)))
            return;
        add_extra_fields(listing, fields);
        file.ignore(static_cast<std::streamsize>(comment));
        at += DIRECTORY_ENTRY_SIZE + name + extra + comment;
    }
}

/// What libzip takes from memory to list the directory that `end` places. It makes room for a zip64 record's count
/// before it looks any further, and reads no directory that would run past the record. A classic record may count its
/// entries only modulo 65,536, as some writers do to avoid zip64, and libzip then reads on for as many as the directory
/// holds. The extra fields are read only where the rest is within `most`, so that no more is read than that.
Listing listing_of(std::ifstream& file, const EndRecord& end, std::uint64_t most)
{
    const bool readable =
        end.directory_offset <= end.position && end.directory_size <= end.position - end.directory_offset;
    const auto directory = readable ? end.directory_size : 0;
    const auto members = end.zip64 ? end.entries : std::max(end.entries, directory / DIRECTORY_ENTRY_SIZE);
    constexpr auto largest = std::numeric_limits<std::uint64_t>::max();
    Listing listing{.members = members, .bytes = largest};
    if (members > (largest - directory) / LISTING_BYTES_PER_MEMBER)
        return listing;
    listing.bytes = members * LISTING_BYTES_PER_MEMBER + directory;
    if (listing.bytes <= most)
        add_directory_extra_fields(file, end, directory, listing);
    return listing;
}

/// What opening the archive takes: libzip lists the directory of every end record in the tail before it picks one,
/// keeping the best so far beside the next, so they cost as much time as all of them and as much memory as two.
/// Counting stops once `most` is passed.
Listing listing_of_all(std::ifstream& file, const std::vector<EndRecord>& records, std::uint64_t most)
{
    Listing all;
    for (const auto& record : records) {
        const auto listing = listing_of(file, record, most - std::min(most, all.bytes));
        all.members = saturating_sum(all.members, listing.members);
        all.extra_fields += listing.extra_fields;
        all.bytes = saturating_sum(all.bytes, listing.bytes);
        if (all.bytes > most)
            break;
    }
    return all;
}

void require_listable(const fs::path& path, const Listing& listing, std::uint64_t listing_bytes)
{
    if (listing.bytes <= listing_bytes)
        return;
    const auto fields = listing.extra_fields > 0 ? fmt::format(" and {} extra fields", listing.extra_fields) : "";
    throw ArchiveError(fmt::format("Refusing to open {}: listing its directory of up to {} members{} would take {} "
                                   "of memory, more than the {} allowed",
                                   path, listing.members, fields, byte_size_text(listing.bytes),
                                   byte_size_text(listing_bytes)));
}

zip* open_bounded(const fs::path& path, std::uint64_t listing_bytes)
{
    std::error_code error;
    if (const auto size = fs::file_size(path, error); !error) {
        std::ifstream file(path, std::ios::binary);
        require_listable(path, listing_of_all(file, find_end_records(file, size), listing_bytes), listing_bytes);
    }
    zip* handle = open_archive(path);
    // libzip may have found another end record than ours.
    if (const auto members = zip_get_num_entries(handle, 0); members > 0) {
        const auto count = static_cast<std::uint64_t>(members);
        if (const Listing listing{.members = count, .bytes = count * LISTING_BYTES_PER_MEMBER};
            listing.bytes > listing_bytes) {
            zip_discard(handle);
            require_listable(path, listing, listing_bytes);
        }
    }
    return handle;
}

} // namespace

ZipArchive::ZipArchive(fs::path path, std::uint64_t listing_bytes)
    : path_(std::move(path)), handle_(open_bounded(path_, listing_bytes), zip_discard)
{}

std::vector<std::string> ZipArchive::names() const
{
    std::vector<std::string> names;
    for (zip_int64_t index = 0; index < zip_get_num_entries(handle_.get(), 0); ++index) {
        const char* name = zip_get_name(handle_.get(), index, 0);
        if (!name)
            throw ArchiveError(fmt::format("Unable to list {}: {}", path_, zip_strerror(handle_.get())));
        names.emplace_back(name);
    }
    return names;
}

bool ZipArchive::contains(const std::string& name) const
{
    return zip_name_locate(handle_.get(), name.c_str(), 0) >= 0;
}

std::string ZipArchive::read(const std::string& name) const
{
    std::string content;
    stream(name, [&](std::string_view chunk) {
        if (!append_in_memory(content, chunk))
            throw ArchiveError(fmt::format("Unable to read {} from {}: Too large", name, path_));
    });
    return content;
}

void ZipArchive::check_room(const fs::path& destination) const
{
    std::uint64_t total = 0;
    for (zip_int64_t index = 0; index < zip_get_num_entries(handle_.get(), 0); ++index) {
        zip_stat_t details;
        if (zip_stat_index(handle_.get(), index, 0, &details) != 0)
            throw ArchiveError(fmt::format("Unable to list {}: {}", path_, zip_strerror(handle_.get())));
        // A sum past what 64 bits hold is past any disk's room too.
        total = saturating_sum(total, details.size);
    }
    room_.emplace(destination, fmt::format("Unpacking {}", path_));
    room_->take(total);
}

void ZipArchive::extract(const std::string& name, const fs::path& target, bool sync) const
{
    if (matches_file(name, target))
        return;
    if (target.has_parent_path())
        fs::create_directories(target.parent_path());
    StagedFile staged(target);
    auto output = staged.create();
    if (room_)
        room_->hold_in(output, declared_size(name).value_or(0));
    stream(name, [&](std::string_view chunk) {
        output.write(chunk);
        if (room_)
            room_->wrote(chunk.size());
    });
    if (sync)
        output.sync();
    output.close();
    staged.commit();
}

void ZipArchive::stream(const std::string& name, const std::function<void(std::string_view)>& consume) const
{
    const auto failure = [&](const char* reason) {
        return ArchiveError(fmt::format("Unable to read {} from {}: {}", name, path_, reason));
    };
    zip_stat_t details;
    const std::unique_ptr<zip_file_t, int (*)(zip_file_t*)> member(zip_fopen(handle_.get(), name.c_str(), 0),
                                                                   zip_fclose);
    if (!member || zip_stat(handle_.get(), name.c_str(), 0, &details) != 0)
        throw failure(zip_strerror(handle_.get()));

    // libzip checks the CRC and the size only when the read after the last byte is made, and a member that lies about
    // its size could fill the disk before that.
    std::string block(std::size_t{64} * 1024, '\0');
    std::uint64_t total = 0;
    while (const auto count = zip_fread(member.get(), block.data(), block.size())) {
        if (count < 0)
            throw failure(zip_file_strerror(member.get()));
        total += static_cast<std::uint64_t>(count);
        if (total > details.size)
            throw failure("Longer than the archive's directory says");
        consume({block.data(), static_cast<std::size_t>(count)});
    }
}

std::optional<std::uint64_t> ZipArchive::declared_size(const std::string& name) const
{
    zip_stat_t details;
    if (zip_stat(handle_.get(), name.c_str(), 0, &details) != 0)
        return std::nullopt;
    return details.size;
}

bool ZipArchive::matches_file(const std::string& name, const fs::path& file) const
{
    std::error_code unreadable;
    const auto size = declared_size(name);
    if (!size || fs::file_size(file, unreadable) != *size)
        return false;
    Digest digest(HashAlgorithm::Sha1);
    stream(name, [&](std::string_view chunk) { digest.update(chunk); });
    return digest.finish() == digest_of_file(file);
}

std::optional<fs::path> member_destination(std::string_view name, const UnzipOptions& options, bool windows)
{
    if (std::ranges::any_of(options.exclude, [&](const std::string& prefix) { return name.starts_with(prefix); }))
        return std::nullopt;

    const auto slashed = windows ? without_windows_root(replace_all(name, "\\", "/")) : std::string(name);
    auto components = split(slashed, '/');
    if (options.flatten)
        components.erase(components.begin(), components.end() - 1);

    fs::path destination;
    for (auto& component : components) {
        if (windows)
            component = as_windows_name(component);
        if (!component.empty() && component != "." && component != "..")
            destination /= component;
    }
    if (options.flatten && destination.empty())
        return std::nullopt;
    return destination;
}

void unzip(const fs::path& filepath, const fs::path& destination, const UnzipOptions& options)
{
    const bool windows = get_platform_info().is_windows();
    const ZipArchive archive(filepath, options.listing_bytes);
    archive.check_room(destination);
    for (const auto& name : archive.names()) {
        const auto relative = member_destination(name, options, windows);
        if (!relative)
            continue;
        if (name.ends_with('/') || (windows && name.ends_with('\\')))
            fs::create_directories(destination / *relative);
        else if (relative->empty())
            throw ArchiveError(fmt::format("Member \"{}\" of {} has no usable name", name, filepath));
        else if (options.flatten && !is_folder(destination))
            throw FileError(std::errc::no_such_file_or_directory, fmt::format("No such folder: {}", destination));
        else
            archive.extract(name, destination / *relative, options.sync);
    }
}

// Not libzip, which reads the whole directory and refuses an archive that has other bytes before it.
bool is_valid_zipfile(const fs::path& path)
{
    std::error_code error;
    const auto size = fs::file_size(path, error);
    if (error)
        return false;
    std::ifstream file(path, std::ios::binary);
    const auto records = find_end_records(file, size);
    if (records.empty())
        return false;
    if (listing_of_all(file, records, MAX_LISTING_BYTES).bytes > MAX_LISTING_BYTES)
        return false;
    const auto& end = records.back();
    if (end.entries == 0 && end.directory_size == 0 && end.directory_offset == 0)
        return true;
    return end.on_one_disk && end.directory_size >= DIRECTORY_ENTRY_SIZE && end.directory_size <= end.position &&
           read_at(file, end.position - end.directory_size, DIRECTORY_ENTRY_SIZE).starts_with("PK\1\2");
}

} // namespace brackwood
