#include "core_lib/qt/widgets.hpp"

#include "core_lib/common/qstring.hpp"
#include "core_lib/qt/desktop.hpp"
#include "core_lib/qt/item_button.hpp"
#include "core_lib/qt/style_sheet.hpp"
#include "support/dialog_driver.hpp"
#include "support/expect.hpp"
#include "support/sandbox.hpp"

#include <sys/stat.h>

#include <QFileDialog>
#include <QInputDialog>
#include <QPixmapCache>

namespace brackwood {
namespace {

TEST(ItemButton, RestylesItsNestedLabelsWithItsState)
{
    ItemButton button;
    button.setCheckable(true);
    button.setStyleSheet(R"(QLabel[itemChecked="true"] { color: red; } QLabel[itemHovered="true"] { color: blue; })");
    const auto* label = new QLabel(new QWidget(&button));
    button.ensurePolished();
    const auto color = [&] { return label->palette().color(QPalette::WindowText); };

    button.setChecked(true);
    EXPECT_EQ(color(), QColor(Qt::red));
    QEnterEvent enter({}, {}, {});
    QApplication::sendEvent(&button, &enter);
    EXPECT_EQ(color(), QColor(Qt::blue));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&button, &leave);
    EXPECT_EQ(color(), QColor(Qt::red));
}

TEST(ElidedLabel, GivesWayToItsLayoutAndKeepsItsText)
{
    const QString text = "A name far too long for the row that shows it";
    QWidget row;
    auto* label = new ElidedLabel(text);
    (new QHBoxLayout(&row))->addWidget(label);
    row.show();
    EXPECT_EQ(label->visible_text(), text);

    row.resize(100, 40);
    EXPECT_EQ(row.width(), 100);
    EXPECT_TRUE(label->visible_text().endsWith(u'…'));
    EXPECT_EQ(label->text(), text);
}

TEST(StyleSheet, ExpandsOurOwnFormsAndNothingElse)
{
    const QPalette original = QApplication::palette();
    QPalette palette = original;
    palette.setColor(QPalette::PlaceholderText, {1, 2, 3, 128});
    palette.setColor(QPalette::HighlightedText, {4, 5, 6});
    QApplication::setPalette(palette);

    EXPECT_EQ(expand_style_sheet("a: palette(placeholder-text); b: palette(highlighted-text, 20%); "
                                 "c: palette(base); d: palette(none, 5%); e: url(icons:up.png); f: url(up.png);",
                                 "/my icons"),
              "a: rgba(1, 2, 3, 128); b: rgba(4, 5, 6, 51); "
              "c: palette(base); d: palette(none, 5%); e: url(\"/my icons/up.png\"); f: url(up.png);");
    QApplication::setPalette(original);
}

TEST(StyleSheet, NamesNoPictureThatIsNotARegularFile)
{
    const TempDir folder;
    const auto picture = posix_path(write_file(folder / "a.png", "png"));
    const auto pipe = folder / "pipe";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0644), 0);
    fs::create_symlink(pipe, folder / "link");
    fs::create_directory(folder / "folder");
    for (const auto* named : {"pi'pe", "pi)pe"})
        ASSERT_EQ(::mkfifo((folder / named).c_str(), 0644), 0);

    const std::pair<std::string, std::string> cases[] = {
        {fmt::format("url({})", picture), fmt::format("url({})", picture)},
        {"url(icons:a.png)", fmt::format("url(\"{}\")", picture)},
        {"url(:/built/in.png)", "url(:/built/in.png)"},
        {"url(missing.png)", "url(missing.png)"},
        {fmt::format("url(\"{}\")", posix_path(pipe)), "url(\"\")"},
        {fmt::format("url( '{}' )", posix_path(folder / "link")), "url(\"\")"},
        {fmt::format("url({})", posix_path(folder / "folder")), "url(\"\")"},
        {"url(/dev/zero)", "url(\"\")"},
        {"url(icons:pipe)", "url(\"\")"},
        // Qt reads escapes in a name, and a quote or a bracket escaped there does not end it.
        {fmt::format(R"(url("{}/pi\000070e"))", posix_path(folder.path())), "url(\"\")"},
        {fmt::format(R"(url({}/p\ipe ))", posix_path(folder.path())), "url(\"\")"},
        {"url(icons:p\\ipe)", "url(\"\")"},
        {fmt::format(R"(url('{}/pi\'pe'))", posix_path(folder.path())), "url(\"\")"},
        {fmt::format(R"(url({}/pi\)pe))", posix_path(folder.path())), "url(\"\")"},
        {fmt::format(R"(url({}/\61.png))", posix_path(folder.path())), fmt::format("url(\"{}\")", picture)},
    };
    for (const auto& [named, kept] : cases)
        EXPECT_EQ(expand_style_sheet(to_qt("a { image: " + named + "; }"), folder.path()),
                  to_qt("a { image: " + kept + "; }"));
}

TEST(StyleSheet, ReadsAPictureThatIsNeverClosedInTimeLinearInTheSheet)
{
    const auto sheet = "a { image: url(\"" + QString(1'000'000, ' ') + "url( " + QString(1'000'000, ' ');
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(expand_style_sheet(sheet, {}), sheet);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
}

TEST(StyleSheet, AThemesPicturesAreSharedByEveryWidgetAndBoundedTogether)
{
    const TempDir folder;
    const auto copies = folder / "copies";
    fs::create_directories(copies);
    const auto picture = [&](const std::string& name, QColor color) {
        QImage image(600, 600, QImage::Format_RGB32);
        image.fill(color);
        EXPECT_TRUE(image.save(to_qt(folder / name)));
        return fmt::format("url({})", posix_path(folder / name));
    };
    const auto copy_in = [](const QString& sheet) {
        static const QRegularExpression named(R"re(url\("([^"]*)"\))re");
        return named.match(sheet).captured(1);
    };
    // As though the screen were so large that one copy filled Qt's own cache.
    const int qt_limit = QPixmapCache::cacheLimit();
    QPixmapCache::setCacheLimit(1);
    const LogRecorder log;
    StylePictures pictures([&] { return copies; }, 900'000);
    const auto expanded = [&](const std::string& named) {
        return expand_style_sheet(to_qt("QPushButton { border-image: " + named + "; }"), {}, &pictures);
    };

    const auto first = picture("first.png", Qt::red);
    const QString shared = copy_in(expanded(first));
    EXPECT_EQ(QPixmap(shared).cacheKey(), QPixmap(shared).cacheKey()) << "Each widget would hold a copy of its own.";
    EXPECT_EQ(copy_in(expanded(first)), shared) << "Named again by another sheet, it costs nothing more.";
    EXPECT_EQ(QImageReader(copy_in(expanded(picture("second.png", Qt::green)))).size(), QSize(600, 600));

    // What the first two leave is half of the third.
    const QString smaller = copy_in(expanded(picture("third.png", Qt::blue)));
    EXPECT_EQ(QImageReader(smaller).size(), QSize(424, 424));
    EXPECT_EQ(QImage(smaller).pixelColor(200, 200), QColor(Qt::blue));
    EXPECT_EQ(QPixmap(smaller).cacheKey(), QPixmap(smaller).cacheKey());
    EXPECT_THAT(log.text(), HasSubstr("is shown at 424 x 424 rather than 600 x 600"));
    const auto fourth = picture("fourth.png", Qt::yellow);
    EXPECT_EQ(expanded(fourth), "QPushButton { border-image: url(\"\"); }");
    EXPECT_THAT(log.text(), HasSubstr("already take all the memory that a theme may use"));

    pictures.begin_theme();
    EXPECT_EQ(QImageReader(copy_in(expanded(fourth))).size(), QSize(600, 600));
    QPixmapCache::setCacheLimit(qt_limit);
}

TEST(Desktop, OpensOnlyFoldersAndWebAddresses)
{
    const DialogDriver desktop;
    const TempDir folder;
    EXPECT_FALSE(open_folder(write_file(folder / "run.sh", "")));
    EXPECT_FALSE(open_web_address("file:///bin/sh"));
    EXPECT_TRUE(open_folder(folder.path()));
    EXPECT_TRUE(open_web_address("HTTPS://example.org/"));
    EXPECT_THAT(desktop.opened_urls(),
                ElementsAre(QUrl::fromLocalFile(to_qt(folder.path())), QUrl("https://example.org/")));
}

TEST(DialogDriver, AnswersFileDialogsInputsAndMenus)
{
    DialogDriver dialogs;
    const TempDir folder;
    const fs::path first = write_file(folder / "a b.jar", "");
    const fs::path second = write_file(folder / "c/d.jar", "");

    dialogs.choose({first, second});
    EXPECT_THAT(QFileDialog::getOpenFileNames(), ElementsAre(to_qt(first), to_qt(second)));
    dialogs.choose({first});
    EXPECT_EQ(QFileDialog::getSaveFileName(nullptr, "Save", "log.txt"), to_qt(first));
    dialogs.choose({folder / "c"});
    EXPECT_EQ(QFileDialog::getExistingDirectory(), to_qt(folder / "c"));
    EXPECT_EQ(QFileDialog::getOpenFileName(), "");

    dialogs.enter_text("two");
    EXPECT_EQ(QInputDialog::getItem(nullptr, "Title", "Pick", {"one", "two"}, 0, false), "two");

    QMenu menu;
    menu.addAction("Keep");
    const QAction* remove = menu.addAction("&Remove");
    dialogs.press("Remove");
    EXPECT_EQ(menu.exec(QPoint()), remove);
    EXPECT_EQ(menu.exec(QPoint()), nullptr);
    EXPECT_EQ(dialogs.shown().size(), 7U);
}

} // namespace
} // namespace brackwood
