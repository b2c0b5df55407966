#include "core_lib/qt/hack.hpp"

#include "core_lib/common/data_url.hpp"
#include "core_lib/common/files.hpp"
#include "core_lib/common/qstring.hpp"
#include "core_lib/game/account.hpp"
#include "core_lib/i18n.hpp"

#include <QApplication>
#include <QBuffer>
#include <QImageReader>
#include <QPainter>
#include <QScreen>
#include <QThread>
#include <QWidget>

namespace brackwood {
namespace {

constexpr int PROFILE_ICON_SIDE = 128;
/// Four times the largest head that the launcher asks for.
constexpr int MAX_HEAD_SIDE = 1024;

QPixmap tinted(const QPixmap& source, const QColor& color)
{
    if (source.isNull())
        return {};
    QPixmap result(source.size());
    result.setDevicePixelRatio(source.devicePixelRatio());
    result.fill(Qt::transparent);
    QPainter painter(&result);
    painter.drawPixmap(0, 0, source);
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(result.rect(), color);
    return result;
}

std::string base64_data_url(std::string_view mime_type, std::string_view bytes)
{
    return fmt::format("data:{};base64,{}", mime_type, encode_base64(bytes));
}

std::string_view payload_of(std::string_view data_url)
{
    const auto comma = data_url.find(',');
    if (comma == std::string_view::npos)
        throw ValueError("Not a valid data url");
    if (!contains_text(data_url.substr(0, comma), ";base64"))
        throw ValueError("Unsupported data url. Supported data urls are base64");
    return data_url.substr(comma + 1);
}

QImage decode_image(std::string_view base64)
{
    const auto bytes = decode_base64(base64);
    if (!bytes)
        throw ValueError("Invalid image data");
    auto data = QByteArray::fromRawData(bytes->data(), static_cast<qsizetype>(bytes->size()));
    QBuffer source(&data);
    QImageReader reader(&source);
    QImage image = read_picture(reader);
    if (image.isNull())
        throw ValueError("Qt does not support this image");
    return image;
}

void require_picture_size(QSize size)
{
    if (qint64{size.width()} * size.height() > MAX_PICTURE_PIXELS)
        throw ValueError(tr_key("This picture has far more pixels than any that the launcher shows."));
}

void require_head_size(QSize size)
{
    if (size.width() > MAX_HEAD_SIDE || size.height() > MAX_HEAD_SIDE)
        throw ValueError(
            fmt::format("A head of {} x {} pixels is far larger than any real one", size.width(), size.height()));
}

/// The pixels alone. `QImage::save` writes again the text that the file carried, which is where a head is padded out.
QImage pixels_of(const QImage& image)
{
    QImage plain(image.size(), image.format());
    plain.setColorTable(image.colorTable());
    const auto line = static_cast<std::size_t>(std::min(plain.bytesPerLine(), image.bytesPerLine()));
    for (int y = 0; y < image.height(); ++y)
        std::memcpy(plain.scanLine(y), image.constScanLine(y), line);
    return plain;
}

} // namespace

void move_window_to_center(QWidget* window)
{
    const QScreen* screen = QApplication::primaryScreen();
    if (!screen)
        return;
    QRect frame = window->frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    window->move(frame.topLeft());
}

bool is_main_thread()
{
    const auto* application = QCoreApplication::instance();
    return application && QThread::currentThread() == application->thread();
}

void check_plugin_gui_thread()
{
    if (!is_main_thread())
        throw std::runtime_error("Plugin GUI APIs must be called on the GUI thread.");
}

bool is_light_theme(const QWidget* widget)
{
    const QColor color = (widget ? widget->palette() : QApplication::palette()).color(QPalette::Window);
    return 0.2126 * color.redF() + 0.7152 * color.greenF() + 0.0722 * color.blueF() >= 0.5;
}

QImage read_picture(QImageReader& reader)
{
    if (const auto size = reader.size(); size.isValid())
        require_picture_size(size);
    QImage image = reader.read();
    // A reader that cannot tell its size beforehand is bounded by Qt's allocation limit alone; what it gave is held to
    // the same rule, so that no caller keeps it.
    if (!image.isNull())
        require_picture_size(image.size());
    return image;
}

QImage read_picture(const fs::path& path, bool auto_transform)
{
    QImageReader reader(to_qt(path));
    reader.setDecideFormatFromContent(true);
    reader.setAutoTransform(auto_transform);
    return read_picture(reader);
}

QPixmap load_pixmap(const fs::path& path)
{
    try {
        return QPixmap::fromImage(read_picture(path));
    } catch (const ValueError&) {
        return {};
    }
}

QPixmap recolor_pixmap(const fs::path& path, std::optional<QColor> color)
{
    const QPixmap source = load_pixmap(path);
    if (source.isNull())
        throw FileError(std::errc::no_such_file_or_directory, fmt::format("Unable to load image: {}", path));
    return tinted(source, color.value_or(QApplication::palette().color(QPalette::ButtonText)));
}

QIcon recolor_icon(const fs::path& path, std::optional<QColor> color)
{
    return recolor_pixmap(path, color);
}

QIcon recolor_standard_icon(const QWidget* widget, QStyle::StandardPixmap standard_pixmap, int size)
{
    return tinted(widget->style()->standardIcon(standard_pixmap).pixmap(size, size),
                  widget->palette().color(QPalette::ButtonText));
}

QIcon add_icon_padding(const QIcon& icon, int icon_size, int padding)
{
    const int side = icon_size + 2 * padding;
    QPixmap canvas(side, side);
    canvas.fill(Qt::transparent);
    QPainter(&canvas).drawPixmap(padding, padding, icon.pixmap(icon_size, icon_size));
    return canvas;
}

QImage data_url_to_qt_image(std::string_view data_url)
{
    return decode_image(payload_of(data_url));
}

QIcon base64_to_qicon(std::string_view value)
{
    try {
        std::string base64(value.starts_with("data:") ? payload_of(value) : value);
        std::erase_if(base64, [](char character) { return is_one_of(character, WHITESPACE); });
        return QPixmap::fromImage(decode_image(base64));
    } catch (const ValueError&) {
        return {};
    }
}

ImageSupport is_qt_supported_image(const fs::path& path)
{
    if (!is_file(path))
        return {};
    QImageReader reader(to_qt(path));
    reader.setDecideFormatFromContent(true);
    if (!reader.canRead())
        return {};
    const std::string format = reader.format().toLower().toStdString();
    bool supported = false;
    try {
        supported = !read_picture(reader).isNull();
    } catch (const ValueError&) {
    }
    return {.supported = supported, .format = format.empty() ? std::nullopt : std::optional(format)};
}

std::string image_to_data_url(const fs::path& path, std::string_view mime_type)
{
    return base64_data_url(mime_type, read_file(path));
}

PreparedIcon prepare_profile_icon(const fs::path& path)
{
    QImage image = read_picture(path, true);
    if (image.isNull())
        throw ValueError(tr_key("Image format is not supported."));
    if (image.width() != image.height() || image.width() < PROFILE_ICON_SIDE)
        throw ValueError(tr_key("Profile icons must be square and at least 128 x 128 pixels."));

    const bool resized = image.width() > PROFILE_ICON_SIDE;
    if (resized)
        image = image.scaled(PROFILE_ICON_SIDE, PROFILE_ICON_SIDE, Qt::KeepAspectRatio, Qt::SmoothTransformation);

    QBuffer png;
    if (!png.open(QIODevice::WriteOnly) || !image.save(&png, "PNG"))
        throw ValueError(tr_key("Unable to encode profile icon."));
    return {.data_url = base64_data_url("image/png", png.data().toStdString()), .resized = resized};
}

std::string prepare_head(std::string_view picture)
{
    auto bytes = QByteArray::fromRawData(picture.data(), static_cast<qsizetype>(picture.size()));
    QBuffer source(&bytes);
    QImageReader reader(&source);
    // Asks only the header, before a picture of a billion pixels is decoded.
    if (const auto size = reader.size(); size.isValid())
        require_head_size(size);
    const QImage image = reader.read();
    if (image.isNull())
        throw ValueError("Downloaded account head is not a supported image.");
    require_head_size(image.size());

    QBuffer png;
    if (!png.open(QIODevice::WriteOnly) || !pixels_of(image).save(&png, "PNG"))
        throw ValueError("Unable to encode the head");
    if (base64_data_url("image/png", png.data().toStdString()).size() > account_document::MAX_AVATAR_LENGTH)
        throw ValueError("The head is far larger than any real one");
    return png.data().toStdString();
}

} // namespace brackwood
