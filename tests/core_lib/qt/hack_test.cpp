/*
 * Small GUI helpers are checked on real widgets and pixels: theme brightness, the thread test,
 * window centring and the recolouring or padding of icons. Pictures come from files that the
 * fixture makes, and single pixels at edges and corners tell whether a tint or a margin landed
 * where it belongs.
 */
#include "core_lib/qt/hack.hpp"

#include "core_lib/common/qstring.hpp"
#include "support/expect.hpp"
#include "support/picture_folder.hpp"
#include "support/sandbox.hpp"

#include <QCommonStyle>
#include <QIconEngine>
#include <QScreen>

#include <future>

namespace brackwood {
namespace {

using Images = PictureFolder;

TEST(Hack, JudgesAThemeByTheLuminanceOfItsWindow)
{
    // The limit lies between gray 127 and 128. Pure green counts as light while pure red and blue
    // do not, so a plain mean of the channels would not pass.
    const std::pair<QColor, bool> cases[] = {
        {{128, 128, 128}, true}, {{127, 127, 127}, false}, {Qt::green, true}, {Qt::red, false}, {Qt::blue, false}};
    for (const auto& [color, light] : cases) {
        QWidget widget;
        // The first colour is the button's and the second the window's, so only the second varies
        // between the cases.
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
    // The far corner shows that the whole picture is tinted, and alpha 128 must survive while red
    // turns to blue.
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
            // For a request of 48 this gives 96 x 96 pixels that still measure 48 x 48 in logical
            // units. Mixing up the two sizes would leave part of the canvas uncovered.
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
    // Declared after the style because setStyle takes no ownership: the widget is destroyed first
    // and never outlives its style.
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
    // A margin of 6 on each side makes 32 + 12 = 44. Pixels 0 to 5 and 38 to 43 are clear, and 6
    // is the first of the picture.
    EXPECT_EQ(padded.size(), QSize(44, 44));
    EXPECT_EQ(padded.pixelColor(5, 5).alpha() + padded.pixelColor(38, 38).alpha(), 0);
    EXPECT_EQ(padded.pixelColor(6, 6), QColor(Qt::red));
}

} // namespace
} // namespace brackwood
