#pragma once

#include "core_lib/common/exception.hpp"
#include "core_lib/common/text.hpp"

#include <cstdio>
#include <functional>
#include <memory>

// Every failure here is a `std::system_error`. Narrow strings are UTF-8 on every system, so `path / text` and
// `path.string()` are safe to use.

namespace brackwood {

using ChunkCallback = std::function<void(std::string_view chunk)>;

// These follow links, and answer false where the file system gives an error.
bool path_exists(const fs::path& path);
bool is_file(const fs::path& path);
bool is_folder(const fs::path& path);

/// Absolute and with forward slashes; links and ".." are left as they are.
std::string posix_path(const fs::path& path);

std::string read_file(const fs::path& path);
void read_chunks(const fs::path& path, const ChunkCallback& consume);

/// A file being written. Only `close` tells whether everything reached it.
class OutputFile {
public:
    explicit OutputFile(fs::path path, bool owner_only = false);

    void write(std::string_view bytes);
    void sync();
    void close();

private:
    fs::path path_;
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> stream_;
};

/// A sibling of a file, in which its next content is prepared. It is removed unless it was committed.
class StagedFile {
public:
    /// The sibling is named `target` plus `suffix`, by default a point and a random part. Creates nothing.
    explicit StagedFile(fs::path target, std::string_view suffix = {});
    ~StagedFile();
    StagedFile(const StagedFile&) = delete;
    StagedFile& operator=(const StagedFile&) = delete;

    const fs::path& path() const { return path_; }

    /// Renames the sibling over the target in one step.
    void commit();

private:
    fs::path target_;
    fs::path path_;
    bool committed_ = false;
};

struct ReplaceOptions {
    bool sync = true;        ///< Off for content that a digest protects and a download restores.
    bool backup = false;     ///< Copy the present file to its ".bak" sibling first.
    bool owner_only = false; ///< For the file, its sibling and its backup.
    std::string temp_suffix; ///< See `StagedFile`. A fixed one, such as ".tmp", is for files with one writer.
};

/// Replaces a file in one step, creating its folder: whatever happens, it holds the old content or the new.
void replace_file(const fs::path& target, std::string_view content, const ReplaceOptions& options = {});

/// The same, with the content of another file.
void replace_with_copy(const fs::path& source, const fs::path& target, const ReplaceOptions& options = {});

/// `path` with `suffix` added to its whole name.
fs::path with_suffix(fs::path path, std::string_view suffix);

} // namespace brackwood
