/*
 * Checks files against what their source promised and decides when two records mean the same file.
 * Digests are read from the disk on demand and kept in one slot per algorithm, which verify and
 * is_same share until invalidate_hash_cache or replace_path empties them. Equality, hash and
 * without_repeats go by one normalised path text instead, so they never open a file.
 */
#include "core_lib/common/file_object.hpp"

#include "core_lib/common/files.hpp"
#include "core_lib/log/logger.hpp"
#include "core_lib/platform/platform.hpp"

#include <unordered_set>

namespace brackwood {

namespace {

/// The same for paths that differ only in single points, repeated separators and, on Windows, letter case.
std::string comparison_key(const fs::path& path)
{
    // A trailing separator yields an empty component, so mods/ and ./mods both give mods. Two
    // points in a row are kept, as resolving them would need the file system.
    fs::path plain;
    for (const auto& component : path) {
        if (!component.empty() && component != ".")
            plain /= component;
    }
    return get_platform_info().is_windows() ? to_lower(plain.generic_string()) : plain.generic_string();
}

} // namespace

FileObject::FileObject(fs::path path, FileSource source)
    : url(std::move(source.url)), expected_sha1(std::move(source.sha1)), expected_sha256(std::move(source.sha256)),
      expected_sha512(std::move(source.sha512)), expected_md5(std::move(source.md5)), expected_size(source.size),
      path_(std::move(path))
{}

std::string FileObject::posix_path() const
{
    return brackwood::posix_path(path_);
}

std::string FileObject::name() const
{
    return path_.filename().string();
}

std::string FileObject::extension() const
{
    return path_.extension().string();
}

bool FileObject::exists() const
{
    return path_exists(path_);
}

std::uintmax_t FileObject::size() const
{
    return fs::file_size(path_);
}

void FileObject::replace_path(fs::path path)
{
    // Kept digests describe the old path's content, so they go with it; the expected values stay.
    path_ = std::move(path);
    invalidate_hash_cache();
}

const std::string& FileObject::digest(HashAlgorithm algorithm) const
{
    // An empty slot means not computed yet. If reading throws, the slot stays empty and the next
    // call tries again.
    auto& cached = digests_.at(static_cast<std::size_t>(algorithm));
    if (cached.empty())
        cached = digest_of_file(path_, algorithm);
    return cached;
}

void FileObject::invalidate_hash_cache()
{
    digests_ = {};
}

std::string FileObject::calculate_hash(std::string_view algorithm_name) const
{
    return digest_of_file(path_, algorithm_name);
}

std::string_view FileObject::expected(HashAlgorithm algorithm) const
{
    // The enumerator's value is the index, so this order has to follow that of HashAlgorithm.
    const std::array fields{&expected_sha1, &expected_sha256, &expected_sha512, &expected_md5};
    const auto& field = *fields.at(static_cast<std::size_t>(algorithm));
    return field ? std::string_view(*field) : std::string_view();
}

bool FileObject::verify(HashAlgorithm algorithm, std::string_view expected_hash) const
{
    return digest(algorithm) == (expected_hash.empty() ? expected(algorithm) : expected_hash);
}

bool FileObject::verify_size(std::optional<std::uintmax_t> expected) const
{
    // With 0 given and 10 recorded, the file must hold 10 bytes. With neither a size given nor one
    // recorded, the answer is false.
    return size() == (expected.value_or(0) != 0 ? expected : expected_size);
}

bool FileObject::is_same(const FileObject& file, std::string_view hash_name) const
{
    auto algorithm = hash_algorithm_named(hash_name);
    if (!algorithm || algorithm == HashAlgorithm::Sha512) {
        core_logger.warning("Unsupported hash_name {}. Ignored and use sha256 instead.", hash_name);
        algorithm = HashAlgorithm::Sha256;
    }
    const auto& own = digest(*algorithm);
    return own == file.digest(*algorithm);
}

bool FileObject::operator==(const FileObject& other) const
{
    return comparison_key(path_) == comparison_key(other.path_);
}

std::size_t FileObject::hash() const
{
    // Equal records must hash alike, so this uses the same key as the comparison.
    return std::hash<std::string>()(comparison_key(path_));
}

std::vector<FileObject> without_repeats(const std::vector<FileObject>& files)
{
    std::vector<FileObject> unique;
    std::unordered_set<std::string> seen;
    // Only the first insertion of a key reports true, which keeps the first record and the order.
    std::ranges::copy_if(files, std::back_inserter(unique),
                         [&](const FileObject& file) { return seen.insert(comparison_key(file.path())).second; });
    return unique;
}

std::string path_lines(const std::vector<FileObject>& files)
{
    std::vector<std::string> paths;
    std::ranges::transform(files, std::back_inserter(paths), &FileObject::posix_path);
    return join(paths, "\n");
}

} // namespace brackwood
