#include "pages/profile_icon_label.hpp"

#include "core_lib/qt/widgets.hpp"
#include "manager/profiles/presentation.hpp"

namespace brackwood {

ProfileIconLabel::ProfileIconLabel(fs::path icon_dir, int icon_size, QWidget* parent)
    : QLabel(parent), icon_dir_(std::move(icon_dir)), icon_size_(icon_size)
{
    setAlignment(Qt::AlignCenter);
    setFixedSize(icon_size, icon_size);
}

void ProfileIconLabel::set_icon(std::string value)
{
    undecoded_ = std::move(value);
    update();
}

void ProfileIconLabel::set_pixmap(const QPixmap& pixmap)
{
    undecoded_.reset();
    setPixmap(with_round_corners(pixmap));
}

void ProfileIconLabel::paintEvent(QPaintEvent* event)
{
    if (undecoded_)
        set_pixmap(profile_icon(*undecoded_, icon_dir_).pixmap(QSize(icon_size_, icon_size_), devicePixelRatioF()));
    QLabel::paintEvent(event);
}

} // namespace brackwood
