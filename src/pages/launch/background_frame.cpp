/*
 * Paints one picture over the whole frame with rounded corners. Both set_background and
 * load_background decode a picture and pass it to show_decoded, which settles on that picture or
 * the default, drops the cropped copy and asks for a repaint. paintEvent then crops the picture to
 * the frame and keeps the result until the size changes.
 */
#include "pages/launch/background_frame.hpp"

#include "core_lib/common/files.hpp"
#include "core_lib/i18n.hpp"
#include "core_lib/qt/picture.hpp"

#include <QPainter>

namespace brackwood {

namespace {

constexpr int CORNER_RADIUS = 8;

// Scales until both sides are covered, then cuts the excess evenly from opposite edges. A 1000x500
// picture for a 300x300 frame becomes 600x300, and the copy starts at x = (300 + 1) / 2 = 150.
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
    // Without this, an earlier load could finish later and replace the picture set here.
    load_.cancel();
    const auto options = screen_cover();
    return show_decoded(path.empty() ? PictureResult{} : read_one_picture({.source = path, .options = options}), path,
                        default_path);
}

void ProfileBackgroundFrame::load_background(const fs::path& path, const fs::path& default_path, OnRefused on_refused)
{
    // The largest screen is known only here, on the window's thread.
    const auto options = screen_cover();
    // The work gets copies of the path and options and touches no member; the frame changes only
    // in the handler below.
    load_.start(
        "Background",
        [path, options] {
            return path.empty() ? PictureResult{} : read_one_picture({.source = path, .options = options});
        },
        [this, path, default_path, on_refused = std::move(on_refused)](const PictureResult& result) {
            // This emits background_changed before on_refused runs, so a listener that clears an
            // old notice cannot wipe out the new one.
            const auto refused = show_decoded(result, path, default_path);
            if (refused && on_refused)
                on_refused(*refused);
            Q_EMIT background_loaded();
        });
}

std::optional<std::string> ProfileBackgroundFrame::show_decoded(const PictureResult& result, const fs::path& path,
                                                                const fs::path& default_path)
{
    std::optional<std::string> refused;
    // The missing file is tested first, so its reason wins over the decoder's. An empty path is no
    // refusal: the default is shown and background_changed reports true.
    if (!path.empty() && !is_file(path))
        refused = tr_key("There is no picture at that path.");
    else if (!path.empty() && result.refused)
        refused = result.refused;
    else if (!path.empty() && result.image.isNull())
        refused = tr_key("Image format is not supported.");
    if (path.empty() || refused)
        background_ = QPixmap::fromImage(read_own_picture(default_path, screen_cover()));
    else
        background_ = QPixmap::fromImage(result.image);
    // paintEvent compares sizes only, so a new picture in a frame of the same size would otherwise
    // keep showing the old crop.
    cropped_ = {};
    update();
    Q_EMIT background_changed(!refused);
    return refused;
}

const QPixmap& ProfileBackgroundFrame::background() const
{
    // A picture that fails to load is stored as a null pixmap, so later calls do not read the file
    // again.
    return background_ ? *background_
                       : background_.emplace(QPixmap::fromImage(read_own_picture(image_path_, screen_cover())));
}

void ProfileBackgroundFrame::paintEvent(QPaintEvent* event)
{
    QFrame::paintEvent(event);
    if (background().isNull())
        return;
    const auto ratio = devicePixelRatioF();
    // Both sizes are in device pixels: a 400x300 frame at ratio 1.5 needs a 600x450 crop. The
    // ratio is set only after cropping, so that the brush paints it at the frame's logical size.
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
