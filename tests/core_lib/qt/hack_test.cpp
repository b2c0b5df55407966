#include "core_lib/qt/hack.hpp"

#include "core_lib/common/qstring.hpp"
#include "core_lib/i18n.hpp"
#include "support/expect.hpp"
#include "support/fake_sign_in.hpp"
#include "support/sandbox.hpp"

#include <QCommonStyle>
#include <QIconEngine>
#include <QScreen>

#include <future>

namespace brackwood {
namespace {

class Images : public ::testing::Test {
protected:
    fs::path picture(const std::string& name, QSize size, QColor color = Qt::red, const char* format = "PNG") const
    {
        QImage image(size, QImage::Format_ARGB32);
        image.fill(color);
        EXPECT_TRUE(image.save(to_qt(folder / name), format));
        return folder / name;
    }

    TempDir folder;
};

TEST(Hack, JudgesAThemeByTheLuminanceOfItsWindow)
{
    const std::pair<QColor, bool> cases[] = {
        {{128, 128, 128}, true}, {{127, 127, 127}, false}, {Qt::green, true}, {Qt::red, false}, {Qt::blue, false}};
    for (const auto& [color, light] : cases) {
        QWidget widget;
        widget.setPalette(QPalette(Qt::gray, color));
        EXPECT_EQ(is_light_theme(&widget), light) << to_std(color.name());
        EXPECT_TRUE(is_light_theme());
    }
}

TEST(Hack, TellsTheGuiThreadFromAWorker)
{
    EXPECT_TRUE(is_main_thread());
    EXPECT_FALSE(std::async(std::launch::async, is_main_thread).get());
}

TEST(Hack, CentresAWindowWithoutResizingIt)
{
    QDialog window;
    window.resize(300, 200);
    move_window_to_center(&window);
    EXPECT_EQ(window.frameGeometry().center(), QApplication::primaryScreen()->availableGeometry().center());
    EXPECT_EQ(window.size(), QSize(300, 200));
}

TEST_F(Images, ATintKeepsTheAlphaAndDefaultsToTheButtonText)
{
    const auto veil = picture("veil.png", {8, 6}, {255, 0, 0, 128});
    const QImage blue = recolor_pixmap(veil, QColor(Qt::blue)).toImage();
    EXPECT_EQ(blue.size(), QSize(8, 6));
    EXPECT_EQ(blue.pixelColor(7, 5).rgba(), qRgba(0, 0, 255, 128));
    EXPECT_EQ(recolor_icon(picture("solid.png", {8, 8})).pixmap(8).toImage().pixelColor(0, 0),
              QApplication::palette().color(QPalette::ButtonText));
    EXPECT_EQ(error_of<FileError>([&] { recolor_icon(folder / "gone.png"); }),
              "Unable to load image: " + (folder / "gone.png").string());
}

TEST_F(Images, AStandardIconFillsItsCanvasAtPixelRatioTwo)
{
    struct DenseEngine : QIconEngine {
        QIconEngine* clone() const override { return new DenseEngine; }
        void paint(QPainter*, const QRect&, QIcon::Mode, QIcon::State) override {}
        QPixmap pixmap(const QSize& size, QIcon::Mode, QIcon::State) override
        {
            QPixmap dense(size * 2);
            dense.setDevicePixelRatio(2);
            dense.fill(Qt::red);
            return dense;
        }
    };
    struct DenseStyle : QCommonStyle {
        QIcon standardIcon(StandardPixmap, const QStyleOption*, const QWidget*) const override
        {
            return QIcon(new DenseEngine);
        }
    } style;
    QWidget widget;
    widget.setStyle(&style);
    widget.setPalette(QPalette(Qt::black));

    const QImage image = recolor_standard_icon(&widget, QStyle::SP_DirIcon).pixmap(48).toImage();
    EXPECT_EQ(image.size(), QSize(48, 48));
    EXPECT_EQ(image.pixelColor(47, 47), widget.palette().color(QPalette::ButtonText));
}

TEST_F(Images, PaddingIsATransparentMargin)
{
    const QImage padded = add_icon_padding(QIcon(to_qt(picture("a.png", {32, 32})))).pixmap(100).toImage();
    EXPECT_EQ(padded.size(), QSize(44, 44));
    EXPECT_EQ(padded.pixelColor(5, 5).alpha() + padded.pixelColor(38, 38).alpha(), 0);
    EXPECT_EQ(padded.pixelColor(6, 6), QColor(Qt::red));
}

TEST_F(Images, ABadDataUrlIsExplainedOrGivesNoIcon)
{
    const std::pair<std::string, std::string> cases[] = {
        {"data:image/png;base64", "Not a valid data url"},
        {"data:image/png,AAAA", "Unsupported data url. Supported data urls are base64"},
        {"data:image/png;base64,AA-_", "Invalid image data"},
        {"data:image/png;base64,AAA", "Invalid image data"},
        {"data:image/png;base64,", "Qt does not support this image"},
        {"data:image/png;base64,AAAA", "Qt does not support this image"}};
    for (const auto& [url, message] : cases) {
        EXPECT_EQ(error_of<ValueError>([&] { data_url_to_qt_image(url); }), message);
        EXPECT_TRUE(base64_to_qicon(url).isNull()) << url;
    }
}

TEST_F(Images, AHeadIsKeptAsTheSmallPictureThatItIs)
{
    const auto head = head_picture(Qt::darkGreen, 8);
    const auto padded = padded_picture(head, std::size_t{4} << 20U);
    EXPECT_EQ(QImage::fromData(QByteArray::fromStdString(padded)), QImage::fromData(QByteArray::fromStdString(head)));
    EXPECT_EQ(prepare_head(padded), head);
    EXPECT_EQ(prepare_head(head), head);

    const std::pair<std::string, std::string> refused[] = {
        {head_picture(Qt::red, 1025), "A head of 1025 x 1025 pixels is far larger than any real one"},
        {"<html>", "Downloaded account head is not a supported image."},
        {std::string(head).erase(40), "Downloaded account head is not a supported image."},
    };
    for (const auto& [picture, message] : refused)
        EXPECT_EQ(error_of<ValueError>([&] { prepare_head(picture); }), message);
}

TEST_F(Images, OnlyIconsMayBeBareOrLineWrapped)
{
    const std::string url = image_to_data_url(picture("a.png", {5, 7}), "text/plain");
    const std::string payload = url.substr(url.find(',') + 1);
    const std::string wrapped = std::string(url).insert(40, "\r\n ");

    EXPECT_EQ(data_url_to_qt_image(url).size(), QSize(5, 7));
    EXPECT_EQ(error_of([&] { data_url_to_qt_image(wrapped); }), "Invalid image data");
    for (const auto& value : {url, payload, wrapped})
        EXPECT_EQ(base64_to_qicon(value).pixmap(64).size(), QSize(5, 7));
    EXPECT_TRUE(base64_to_qicon("DATA:image/png;base64," + payload).isNull());
    EXPECT_EQ(image_to_data_url(write_file(folder / "empty", ""), "image/png"), "data:image/png;base64,");
}

TEST_F(Images, TheFormatIsToldByTheContent)
{
    const ImageSupport disguised = is_qt_supported_image(picture("photo.png", {9, 9}, Qt::red, "JPEG"));
    EXPECT_TRUE(disguised.supported);
    EXPECT_EQ(disguised.format, "jpeg");

    const auto cut = write_file(folder / "cut.png", read_file(picture("a.png", {99, 99})).substr(0, 60));
    EXPECT_FALSE(is_qt_supported_image(cut).supported);
    EXPECT_EQ(is_qt_supported_image(cut).format, "png");
    EXPECT_EQ(is_qt_supported_image(folder.path()).format, std::nullopt);
}

TEST_F(Images, AProfileIconBecomesASquarePngOf128Pixels)
{
    for (const int side : {128, 512}) {
        const PreparedIcon icon = prepare_profile_icon(picture("a.jpg", {side, side}, Qt::red, "JPEG"));
        EXPECT_EQ(icon.resized, side > 128);
        EXPECT_TRUE(icon.data_url.starts_with("data:image/png;base64,iVBOR"));
        EXPECT_EQ(data_url_to_qt_image(icon.data_url).size(), QSize(128, 128));
    }
    for (const QSize size : {QSize(127, 127), QSize(128, 129)}) {
        EXPECT_EQ(error_of<ValueError>([&] { prepare_profile_icon(picture("b.png", size)); }),
                  "Profile icons must be square and at least 128 x 128 pixels.");
    }
    EXPECT_EQ(error_of<ValueError>([&] { prepare_profile_icon(write_file(folder / "c.png", "text")); }),
              "Image format is not supported.");
}

TEST_F(Images, APictureOfFarTooManyPixelsIsRefusedFromItsHeader)
{
    // Each a few kilobytes that would decode to 64 million pixels.
    QImage blank(8000, 8000, QImage::Format_Mono);
    blank.fill(0);
    ASSERT_TRUE(blank.save(to_qt(folder / "blank.png"), "PNG"));
    const auto drawing =
        write_file(folder / "drawing.svg", R"(<svg xmlns="http://www.w3.org/2000/svg" width="8000" height="8000">)"
                                           R"(<rect width="8000" height="8000" fill="red"/></svg>)");
    const auto too_large = tr_key("This picture has far more pixels than any that the launcher shows.");
    for (const auto& path : {folder / "blank.png", drawing}) {
        SCOPED_TRACE(path.filename().string());
        EXPECT_LT(fs::file_size(path), 100'000U);
        EXPECT_EQ(error_of<ValueError>([&] { prepare_profile_icon(path); }), too_large);
        EXPECT_EQ(error_of<ValueError>([&] { read_picture(path); }), too_large);
        EXPECT_FALSE(is_qt_supported_image(path).supported);
        EXPECT_TRUE(load_pixmap(path).isNull());
        const auto url = image_to_data_url(path, "image/png");
        EXPECT_EQ(error_of<ValueError>([&] { data_url_to_qt_image(url); }), too_large);
        EXPECT_TRUE(base64_to_qicon(url).isNull());
    }

    // A large photo, as a player picks for a background, is well within.
    const auto photo = picture("photo.jpg", {4000, 4000}, Qt::red, "JPEG");
    EXPECT_EQ(read_picture(photo).size(), QSize(4000, 4000));
    EXPECT_TRUE(prepare_profile_icon(photo).resized);
}

} // namespace
} // namespace brackwood
