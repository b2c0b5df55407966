#include "support/picture_folder.hpp"

#include "core_lib/common/qstring.hpp"

#include <QImage>

namespace brackwood {

fs::path PictureFolder::picture(const std::string& name, QSize size, QColor color, const char* format) const
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(color);
    EXPECT_TRUE(image.save(to_qt(folder / name), format));
    return folder / name;
}

} // namespace brackwood
