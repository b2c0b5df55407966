#pragma once

#include "core_lib/common/text.hpp"

namespace brackwood {

/// A file system without room, mounted over a folder for the calling thread alone, so that the test's other threads
/// and its stand-in services go on as before. The folder's own files are hidden meanwhile, but for those `kept`, which
/// are copied in with their modes and times. They may take the one page that there is; whatever room is left goes to a
/// file ".filler". Mounting takes the rights of root, which the tests have.
class FullFileSystem {
public:
    static constexpr const char* REASON = "No space left on device";

    explicit FullFileSystem(const fs::path& folder, const std::vector<std::string>& kept = {});
    ~FullFileSystem();
    FullFileSystem(const FullFileSystem&) = delete;
    FullFileSystem& operator=(const FullFileSystem&) = delete;

protected:
    /// Empty, of the `type` given, mounted with `options`.
    FullFileSystem(const fs::path& folder, const std::vector<std::string>& kept, const char* type,
                   const std::string& options);

private:
    fs::path folder_;
    fs::path working_dir_;
    int outer_namespace_ = -1;
};

/// A file system of `size` bytes, mounted and kept as `FullFileSystem` is, but with all its room to spare: where a
/// write's room on the disk is what a test is about. The threads that the calling thread starts meanwhile see it too.
class SmallFileSystem : public FullFileSystem {
public:
    SmallFileSystem(const fs::path& folder, std::uint64_t size, const std::vector<std::string>& kept = {})
        : FullFileSystem(folder, kept, "tmpfs", fmt::format("size={}", size))
    {}
};

/// A file system that tells no size, as ramfs and many FUSE mounts do: the system gives it no blocks at all, and it
/// holds whatever it is given. Mounted and kept as `FullFileSystem` is.
class SizelessFileSystem : public FullFileSystem {
public:
    explicit SizelessFileSystem(const fs::path& folder, const std::vector<std::string>& kept = {})
        : FullFileSystem(folder, kept, "ramfs", "")
    {}
};

/// A file system that can be read but not written, by root either, as a disk mounted read-only: the `kept` files are
/// there as `FullFileSystem` keeps them. Mounted and kept as that is.
class ReadOnlyFileSystem : public FullFileSystem {
public:
    explicit ReadOnlyFileSystem(const fs::path& folder, const std::vector<std::string>& kept = {});
};

} // namespace brackwood
