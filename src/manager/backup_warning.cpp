#include "manager/backup_warning.hpp"

#include "core_lib/common/qstring.hpp"
#include "manager/app.hpp"
#include "manager/widget/widget_manager.hpp"

namespace brackwood {

namespace {

const char* text_of(BackupObstacle obstacle)
{
    switch (obstacle) {
    case BackupObstacle::Folder:
        return tr_key("A folder stands at {path}, so {document} was saved without a backup. Move the folder away to "
                      "have backups again.");
    case BackupObstacle::Link:
        return tr_key("A link stands at {path}, so {document} was saved without a backup: the launcher never writes "
                      "its backup through a link. Remove the link to have backups again.");
    case BackupObstacle::OtherEntry:
        return tr_key("Something other than a file stands at {path}, so {document} was saved without a backup. "
                      "Remove it to have backups again.");
    case BackupObstacle::Failure:
        break;
    }
    return tr_key("The backup {path} could not be written, so {document} was saved without one.");
}

} // namespace

void BackupWarning::operator()(const SkippedBackup& skipped)
{
    {
        const std::scoped_lock lock(mutex_);
        if (!told_.emplace(skipped.path, skipped.obstacle).second)
            return;
    }
    Q_EMIT app_.widget_manager().signal.show_warning_message(app_.tr_text(
        text_of(skipped.obstacle), {{"path", to_qt(skipped.path)}, {"document", to_qt(skipped.document.filename())}}));
}

} // namespace brackwood
