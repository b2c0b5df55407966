#include "core_lib/common/temporary_folder.hpp"

#include "core_lib/common/files.hpp"
#include "core_lib/log/logger.hpp"

namespace brackwood {

namespace {

constexpr const char* CLAIM_NAME = ".in-use";

void remove_folder(const fs::path& path)
{
    std::error_code error;
    fs::remove_all(path, error);
    if (error)
        core_logger.warning("Unable to remove {}: {}", path, error.message());
}

} // namespace

TemporaryFolder::TemporaryFolder(std::string_view prefix, const fs::path& parent)
{
    fs::create_directories(parent);
    do {
        path_ = fs::absolute(parent) / (std::string(prefix) + generate_random_suffix());
    } while (!fs::create_directory(path_));

    // Not every file system has permissions.
    std::error_code ignored;
    fs::permissions(path_, fs::perms::owner_all, ignored);

    OutputFile(path_ / CLAIM_NAME).close();
    claim_ = FileClaim::take(path_ / CLAIM_NAME);
}

TemporaryFolder::~TemporaryFolder()
{
    // Windows removes no file that is open.
    claim_.reset();
    remove_folder(path_);
}

void remove_abandoned_folders(const fs::path& parent, std::string_view prefix)
{
    std::vector<fs::path> candidates;
    std::error_code unreadable;
    for (const auto& entry : fs::directory_iterator(parent, unreadable)) {
        if (entry.path().filename().string().starts_with(prefix) && entry.is_directory(unreadable))
            candidates.push_back(entry.path());
    }
    for (const auto& folder : candidates) {
        // A folder without its claim file was left between its making and its claim.
        if (const auto claim = folder / CLAIM_NAME; !is_file(claim) || FileClaim::take(claim)) {
            core_logger.info("Removing the abandoned folder {}", posix_path(folder));
            remove_folder(folder);
        }
    }
}

} // namespace brackwood
