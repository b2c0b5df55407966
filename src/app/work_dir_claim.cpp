#include "app/work_dir_claim.hpp"

#include "core_lib/common/qstring.hpp"

namespace brackwood {
namespace {

/// What the player can act on: the lock never follows a link, and takes nothing but a regular file.
QString why_not_taken(const fs::path& lock, const std::system_error& error, const TranslationManager& i18n)
{
    std::error_code unknown;
    switch (fs::symlink_status(lock, unknown).type()) {
    case fs::file_type::directory:
        return i18n.translate(tr_key("It is a folder."));
    case fs::file_type::symlink:
        return i18n.translate(tr_key("It is a link."));
    case fs::file_type::regular:
    case fs::file_type::not_found:
    case fs::file_type::none:
        return to_qt(error.code().message());
    default:
        return i18n.translate(tr_key("It is neither a file nor a folder."));
    }
}

} // namespace

WorkDirClaim WorkDirClaim::take(const App& folders, QtArguments& qt)
{
    const auto& work_dir = folders.work_dir();
    const auto path = work_dir / LOCK_FILE_NAME;
    WorkDirClaim claim;
    try {
        claim.lock_ = FileLock::try_lock(path);
        if (claim.lock_)
            return claim;
        fmt::print(stderr, "Another launcher is running with the work directory {}.\n", work_dir);
        tell_before_start(folders, qt, tr_key("Already Running"), [&](const TranslationManager& i18n) {
            return i18n.translate(tr_key("Brackwood is already running with this folder:\n{path}"),
                                  {{"path", work_dir.string()}});
        });
        claim.refusal_ = EXIT_SUCCESS;
    } catch (const std::system_error& error) {
        if (!can_write_in(work_dir)) {
            fmt::print(stderr, "Unable to lock the work directory, which cannot be written to: {}\n", error.what());
            return claim;
        }
        fmt::print(stderr, "Unable to lock the work directory: {}\n", error.what());
        tell_before_start(folders, qt, tr_key("Folder Cannot Be Locked"), [&](const TranslationManager& i18n) {
            return i18n.translate(
                tr_key("Brackwood could not take launcher.lock in this folder:\n{path}\n\n{reason}\n\n"
                       "Without it, another launcher could undo the changes of this one, so Brackwood will not start "
                       "here. If no program uses launcher.lock, move it away, then start Brackwood again."),
                {{"path", work_dir.string()}, {"reason", why_not_taken(path, error, i18n)}});
        });
        claim.refusal_ = EXIT_NO_WORK_DIR;
    }
    return claim;
}

} // namespace brackwood
