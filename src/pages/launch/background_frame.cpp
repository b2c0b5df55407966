#include "pages/launch/background_frame.hpp"

#include "core_lib/common/files.hpp"
#include "core_lib/i18n.hpp"
#include "core_lib/qt/picture.hpp"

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

std::optional<std::string> ProfileBackgroundFrame::set_background(const fs::path& path, const fs::path& default_path)
{
    std::optional<std::string> refused;
    if (!path.empty() && !is_file(path)) {
        refused = tr_key("There is no picture at that path.");
    } else if (!path.empty()) {
        try {
            background_ = QPixmap::fromImage(read_picture(path, screen_cover()));
            if (background_->isNull())
                refused = tr_key("Image format is not supported.");
        } catch (const ValueError& error) {
            refused = error.what();
        }
    }
    if (path.empty() || refused)
        background_ = load_pixmap(default_path, screen_cover());
    cropped_ = {};
    update();
    return refused;
}

const QPixmap& ProfileBackgroundFrame::background() const
{
    return background_ ? *background_ : background_.emplace(load_pixmap(image_path_, screen_cover()));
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
