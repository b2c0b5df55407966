#pragma once

#include "core_lib/common/digest.hpp"

namespace brackwood {

/// What plugins are told. The launcher itself reads in larger blocks.
inline constexpr int DEFAULT_HASH_CHUNK_SIZE = 4096;

/// Where a file comes from and what it should hold. An empty digest counts as none.
struct FileSource {
    std::optional<std::string> url;
    std::optional<std::string> sha1;
    std::optional<std::string> sha256;
    std::optional<std::string> sha512;
    std::optional<std::string> md5;
    std::optional<std::uintmax_t> size;
};

/// A file to fetch or check: `FileObject jar(path, {.url = url, .sha1 = sha1})`. One thread at a time may use it.
/// Whatever reads the file throws `std::system_error` when it is missing.
class FileObject {
public:
    explicit FileObject(fs::path path, FileSource source = {});

    const fs::path& path() const { return path_; }
    std::string posix_path() const;
    std::string name() const;
    std::string extension() const;
    bool exists() const;
    std::uintmax_t size() const;
    void replace_path(fs::path path);

    /// Computed once, and kept until `invalidate_hash_cache` even if the file changes.
    const std::string& digest(HashAlgorithm algorithm) const;
    const std::string& sha1() const { return digest(HashAlgorithm::Sha1); }
    void invalidate_hash_cache();

    /// Read afresh, and kept nowhere, for any name that `Digest` takes.
    std::string calculate_hash(std::string_view algorithm_name) const;

    /// The expected digest, or an empty text.
    std::string_view expected(HashAlgorithm algorithm) const;

    /// Compares with `expected_hash`, or with the record's own when that is empty. False when there is neither.
    bool verify(HashAlgorithm algorithm, std::string_view expected_hash = {}) const;
    bool verify_sha1(std::string_view expected_hash = {}) const { return verify(HashAlgorithm::Sha1, expected_hash); }

    /// Compares with `expected`, or with the record's own size when that is absent or 0.
    bool verify_size(std::optional<std::uintmax_t> expected = {}) const;

    bool is_same(const FileObject& file, std::string_view hash_name = "sha256") const;

    /// Records are equal when their paths are; the file system is not asked.
    bool operator==(const FileObject& other) const;
    std::size_t hash() const;

    std::optional<std::string> url;
    std::optional<std::string> expected_sha1;
    std::optional<std::string> expected_sha256;
    std::optional<std::string> expected_sha512;
    std::optional<std::string> expected_md5;
    std::optional<std::uintmax_t> expected_size;

private:
    fs::path path_;
    mutable std::array<std::string, SUPPORTED_HASH_ALGORITHMS.size()> digests_;
};

/// The first record of each path.
std::vector<FileObject> without_repeats(const std::vector<FileObject>& files);

/// Each `posix_path` on a line of its own, with no line break after the last.
std::string path_lines(const std::vector<FileObject>& files);

} // namespace brackwood
