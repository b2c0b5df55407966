/*
 * Checks a folder or a web address before handing it to the desktop; a failed check gives false.
 */
#include "core_lib/qt/desktop.hpp"

#include "core_lib/common/files.hpp"
#include "core_lib/common/qstring.hpp"

#include <QDesktopServices>
#include <QUrl>

namespace brackwood {

bool open_folder(const fs::path& folder)
{
    return is_folder(folder) && QDesktopServices::openUrl(QUrl::fromLocalFile(to_qt(posix_path(folder))));
}

bool open_web_address(const QString& address)
{
    const QUrl url(address);
    return url.isValid() && (url.scheme() == "http" || url.scheme() == "https") && QDesktopServices::openUrl(url);
}

} // namespace brackwood
