#include "core_lib/common/temporary_folder.hpp"

#include "core_lib/log/logger.hpp"

namespace brackwood {

TemporaryFolder::TemporaryFolder(std::string_view prefix, const fs::path& parent)
{
    fs::create_directories(parent);
    for (;;) {
        path_ = fs::absolute(parent) / (std::string(prefix) + generate_random_suffix());
        claim_.emplace(path_, FileClaim::Kind::Folder);
        if (fs::create_directory(path_)) {
            if (const auto made = file_identity(path_))
                claim_->made(*made);
            break;
        }
        claim_->disown();
    }

    // Not every file system has permissions.
    std::error_code ignored;
    fs::permissions(path_, fs::perms::owner_all, ignored);
}

TemporaryFolder::~TemporaryFolder()
{
    std::error_code error;
    fs::remove_all(path_, error);
    if (error)
        core_logger.warning("Unable to remove {}: {}", path_, error.message());
}

} // namespace brackwood
