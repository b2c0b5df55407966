#include "pages/launch/background_frame.hpp"

#include "core_lib/common/qstring.hpp"

#include <QPainter>

namespace brackwood {

namespace {

constexpr int CORNER_RADIUS = 8;

QPixmap cover(const QPixmap& picture, QSize size)
{
    const auto scaled = picture.scaled(size, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    const auto overflow = scaled.size() - size;
    return scaled.copy({QPoint((overflow.width() + 1) / 2, (overflow.height() + 1) / 2), size});
}

} // namespace

ProfileBackgroundFrame::ProfileBackgroundFrame(const fs::path& image_path, QWidget* parent)
    : QFrame(parent), image_path_(image_path)
{}

void ProfileBackgroundFrame::set_background(const fs::path& path, const fs::path& default_path)
{
    if (!background_.emplace().load(to_qt(path)))
        background_->load(to_qt(default_path));
    cropped_ = {};
    update();
}

const QPixmap& ProfileBackgroundFrame::background() const
{
    return background_ ? *background_ : background_.emplace(to_qt(image_path_));
}

void ProfileBackgroundFrame::paintEvent(QPaintEvent* event)
{
    QFrame::paintEvent(event);
    if (background().isNull())
        return;
    const auto ratio = devicePixelRatioF();
    if (cropped_.size() != size() * ratio) {
        cropped_ = cover(background(), size() * ratio);
        cropped_.setDevicePixelRatio(ratio);
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(cropped_);
    painter.drawRoundedRect(rect(), CORNER_RADIUS, CORNER_RADIUS);
}

} // namespace brackwood
