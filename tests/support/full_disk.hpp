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

private:
    fs::path folder_;
    fs::path working_dir_;
    int outer_namespace_ = -1;
};

} // namespace brackwood
