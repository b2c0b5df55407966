/*
 * A style sheet is rewritten before Qt sees it: palette colours with transparency are computed,
 * and each picture name becomes a copy in a folder of its own or an empty name. Small pictures are
 * copied at once. For others the expansion reports that it is waiting, a callback tells when the
 * copies are there, and the sheet is then expanded again. The tests compare the rewritten text,
 * the pixels of the copies, their number and the logged reasons, since a refused picture leaves no
 * other trace.
 */
#include "core_lib/qt/style_sheet.hpp"

#include "core_lib/common/qstring.hpp"
#include "support/expect.hpp"
#include "support/picture_folder.hpp"

#include <sys/stat.h>

#include <QApplication>
#include <QPixmapCache>
#include <QRegularExpression>
#include <QTest>

namespace brackwood {
namespace {

/// The copies that a sheet names, in the order that it names them.
std::vector<QString> copies_in(const QString& sheet)
{
    // The expansion writes its names in double quotes, so only that form is matched. A refused
    // picture appears as an empty string and still takes its place in the list.
    static const QRegularExpression named(R"re(url\("([^"]*)"\))re");
    std::vector<QString> copies;
    for (const auto& match : named.globalMatch(sheet))
        copies.push_back(match.captured(1));
    return copies;
}

std::size_t times_in(const std::string& text, std::string_view part)
{
    std::size_t times = 0;
    // Goes on behind each match, so overlaps are not counted. The part must not be empty, or the
    // search would never advance.
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++times;
    return times;
}

class StyleSheet : public PictureFolder {
protected:
    StyleSheet()
    {
        for (const auto* name : {"copies", "icons/controls", "theme/styles", "outside"})
            fs::create_directories(folder / name);
    }

    QString expanded(const std::string& sheet) { return settled(to_qt(sheet), pictures); }

    /// As the sheet is applied once the copies that it waits for are made.
    QString settled(const QString& sheet, StylePictures& with)
    {
        // The flag is cleared before each wait so that an earlier notice cannot end it. Expanding
        // again is needed because the waiting text names copies that may yet fail, and only the
        // later pass knows which did.
        auto expansion = expand_style_sheet(sheet, places, with);
        while (expansion.waiting) {
            made = false;
            if (!QTest::qWaitFor([this] { return made; }, 30'000))
                throw std::runtime_error("the copies that the sheet waits for never came");
            expansion = expand_style_sheet(sheet, places, with);
        }
        return expansion.text;
    }

    /// Beside the pixels that stand where a copy failed.
    std::size_t copies_written() const
    {
        // A failed copy leaves a picture of a single pixel in its place, which is left out of the
        // count.
        return std::ranges::count_if(files_under(folder / "copies"), [this](const std::string& name) {
            return QImageReader(to_qt(folder / "copies" / name)).size() != QSize(1, 1);
        });
    }

    // Relative names start at the styles folder but may climb as far as the theme folder, the
    // root.
    const SheetPlaces places{.icon_dir = folder / "icons", .folder = folder / "theme/styles", .root = folder / "theme"};
    bool made = false;
    /// What `pictures` said was made, as it said it.
    std::vector<fs::path> made_copies;
    // The callbacks write to the two members above, which are declared first and so outlive this
    // one. The folder is given as a function and not as a path, as the constructor's body creates
    // it only afterwards.
    StylePictures pictures{[this] { return folder / "copies"; },
                           [this](const std::vector<fs::path>& copies) {
                               made_copies.insert(made_copies.end(), copies.begin(), copies.end());
                               made = true;
                           }};
    LogRecorder log;
};

TEST_F(StyleSheet, ExpandsOurColoursAndNoOtherFunction)
{
    // The palette belongs to the whole application, so it is kept here and put back at the end.
    const QPalette original = QApplication::palette();
    QPalette palette = original;
    palette.setColor(QPalette::PlaceholderText, {1, 2, 3, 128});
    palette.setColor(QPalette::HighlightedText, {4, 5, 6});
    QApplication::setPalette(palette);

    // The first colour keeps its own alpha of 128, while 20% of 255 gives 51 for the second. Names
    // that Qt handles itself, and one that is no colour role, pass through untouched.
    EXPECT_EQ(
        expanded("a: palette(placeholder-text); b: palette(highlighted-text, 20%); "
                 "c: palette(base); d: palette(none, 5%); e: rgba(1, 2, 3, 4);"),
        "a: rgba(1, 2, 3, 128); b: rgba(4, 5, 6, 51); c: palette(base); d: palette(none, 5%); e: rgba(1, 2, 3, 4);");
    QApplication::setPalette(original);
}

TEST_F(StyleSheet, EveryFormThatQtReadsNamesACopyOrNothing)
{
    picture("icons/controls/up.png", {8, 8}, Qt::red);
    picture("theme/styles/bar.png", {8, 8}, Qt::green);
    picture("theme/back.png", {8, 8}, Qt::blue);
    const auto outside = posix_path(picture("outside/out.png", {8, 8}, Qt::yellow));
    // The link's name lies inside the theme but its target does not, so judging by the name alone
    // would let it through.
    fs::create_symlink(folder / "outside/out.png", folder / "theme/styles/link.png");
    ASSERT_EQ(::mkfifo((folder / "theme/styles/pipe").c_str(), 0644), 0);
    ASSERT_EQ(::mkfifo((folder / "icons/pipe.svg").c_str(), 0644), 0);
    fs::create_directory(folder / "theme/styles/folder");

    // No colour means that the name must come out empty. In the escapes \61 is the letter a, and a
    // backslash before a letter that is no hex digit gives that letter. An absolute path may lie
    // outside the theme; a relative one may not, nor may one under the icons prefix leave the icon
    // folder.
    const std::pair<std::string, std::optional<QColor>> shown[] = {
        {"url(bar.png)", Qt::green},
        {"url( 'bar.png' )", Qt::green},
        {R"(url("b\61r.png"))", Qt::green},
        {R"(url(ba\r.png ))", Qt::green},
        {R"(u\rl(bar.png))", Qt::green},
        {"url(../back.png)", Qt::blue},
        {"url(./../styles/bar.png)", Qt::green},
        {"url(" + outside + ")", Qt::yellow},
        {"url(icons:controls/up.png)", Qt::red},
        {"url(\"icons:/controls/up.png\")", Qt::red},
        {"url(icons:controls/../controls/up.png)", Qt::red},
        {"url(../../outside/out.png)", std::nullopt},
        {"url(link.png)", std::nullopt},
        {"url(icons:../outside/out.png)", std::nullopt},
        {"url(icons:/" + outside + ")", std::nullopt},
        {"url(icons:pipe.svg)", std::nullopt},
        {"url(pipe)", std::nullopt},
        {R"(url(p\ipe))", std::nullopt},
        {"url(folder)", std::nullopt},
        {"url(/dev/zero)", std::nullopt},
        {"url(missing.png)", std::nullopt},
        {"url(file:///dev/zero)", std::nullopt},
    };
    for (const auto& [named, color] : shown) {
        // An icon that a sheet gives a widget's property is a picture too, in every form.
        for (const auto* property : {"image", "qproperty-icon"}) {
            const auto copies = copies_in(expanded(fmt::format("a {{ {}: {}; }}", property, named)));
            // A refused picture still leaves one empty name behind, so the count is 1 either way.
            ASSERT_THAT(copies, ::testing::SizeIs(1)) << property << ": " << named;
            if (color) {
                EXPECT_TRUE(copies[0].startsWith(to_qt(posix_path(folder / "copies")))) << named;
                // A pixel of the copy shows that the right file was found, not merely one of that
                // name.
                EXPECT_EQ(QImage(copies[0]).pixelColor(4, 4), *color) << named;
            } else {
                EXPECT_EQ(copies[0], "") << named;
            }
        }
    }
    EXPECT_THAT(log.text(),
                ::testing::AllOf(HasSubstr("a relative name may not leave the folder of its theme"),
                                 HasSubstr("it lies outside the icon folder"), HasSubstr("No such file or directory"),
                                 HasSubstr("it is not a regular file")));

    // What Qt reads as no name of a file, or as a picture built into the program, stays as it is.
    for (const auto* kept : {"a { image: URL(pipe); }", "/* url(pipe) */", "a { b: \"url(pipe)\"; }",
                             "a { image: url(\":/built/in.png\"); }", "a { qproperty-drawBase: 0; }"})
        EXPECT_EQ(expanded(kept), kept);
}

TEST_F(StyleSheet, TheLaunchersOwnSheetNamesItsOwnIconsAsTheyStandAndCopiesTheRest)
{
    const auto up = picture("icons/controls/up.png", {8, 8}, Qt::red);
    picture("outside/out.png", {8, 8}, Qt::yellow);
    ASSERT_EQ(::mkfifo((folder / "icons/pipe.png").c_str(), 0644), 0);
    SheetPlaces shipped = places;
    // This flag alone sets the launcher's own sheet apart; the folders are the same.
    shipped.own = true;
    const auto named = [&](const std::string& name) {
        return copies_in(settled(to_qt("a { image: " + name + "; }"), pictures)).at(0);
    };
    const auto settled_own = [&](const std::string& name) {
        auto expansion = expand_style_sheet(to_qt("a { image: " + name + "; }"), shipped, pictures);
        // Its own icons need no copy, so there is nothing to wait for even on the first pass.
        EXPECT_FALSE(expansion.waiting) << name;
        return copies_in(expansion.text).at(0);
    };
    EXPECT_EQ(settled_own("url(icons:controls/up.png)"), to_qt(posix_path(up)));
    // Being the launcher's own sheet does not lift the checks: a pipe and a path out of the icon
    // folder are still refused.
    EXPECT_EQ(settled_own("url(icons:pipe.png)"), "");
    EXPECT_EQ(settled_own("url(icons:../outside/out.png)"), "");
    // Has to come before the next check, which makes the first copy.
    EXPECT_EQ(copies_written(), 0U);
    // Any other sheet's name for the same file is a copy.
    EXPECT_TRUE(named("url(icons:controls/up.png)").startsWith(to_qt(posix_path(folder / "copies"))));
}

TEST_F(StyleSheet, LeavesQtNoOtherWayToReadAFile)
{
    // Left is the sheet as written, right what Qt gets. An unclosed name swallows the rest of the
    // sheet and becomes empty. A declaration that sets a text goes from its name to its semicolon,
    // even when an escape such as \71 hides the q. A leading file name is moved off the start by a
    // line break.
    const std::pair<const char*, const char*> cases[] = {
        // A quote that no line closes is no string to Qt, which reads on and finds the name.
        {"a { b: \"x\n image: url(pipe); }", "a { b: \"x\n image: url(\"\"); }"},
        {"a { image: url(\"pipe", "a { image: url(\"\")"},
        {"a { image: url(pipe b { c: d; }", "a { image: url(\"\")"},
        // A text that a sheet gives a property may be rich text or a sheet of its own, each with its pictures.
        {"QLabel { qproperty-text: \"<img src='pipe'>\"; color: red; }", "QLabel {  color: red; }"},
        {"QLabel { \\71property-text: '<img>' }", "QLabel { }"},
        {"qproperty-styleSheet: \"b { image: url(pipe); }\"; c: d", " c: d"},
        {"a { b: c } qproperty-text: '<img>'", "a { b: c } "},
        // A picture's name is no text, but what stands beside it may be.
        {"QLabel { qproperty-text: url(\"a.png\") \"<img src='pipe'>\"; }", "QLabel {  }"},
        {"QLabel { qproperty-text: url(a.png) \\3c img; }", "QLabel {  }"},
        {"QLabel { qproperty-text: url('a.png; color: red; }", "QLabel {  color: red; }"},
        // Qt reads an application's sheet from the file that it names so.
        {"file:///dev/zero", "\nfile:///dev/zero"},
    };
    for (const auto& [sheet, kept] : cases)
        EXPECT_EQ(expanded(sheet), kept) << sheet;
}

TEST_F(StyleSheet, ReadsAPictureThatIsNeverClosedInTimeLinearInTheSheet)
{
    // A million blanks follow each unclosed opening. A reader that scanned to the end and then
    // went back for every try would take time growing with the square of the length.
    const std::string spaces(1'000'000, ' ');
    const auto started = std::chrono::steady_clock::now();
    // The second opening lies within the unclosed quoted name and so belongs to it, which leaves
    // one empty name. Below, the quote opens a plain string that never closes, so its blanks stay
    // and the name after them is found.
    EXPECT_EQ(expanded("a { image: url(\"" + spaces + "url( " + spaces), "a { image: url(\"\")");
    EXPECT_EQ(expanded("a { b: \"" + spaces + "url( " + spaces), "a { b: \"" + to_qt(spaces) + "url(\"\")");
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
}

TEST_F(StyleSheet, AFileIsReadOnceHoweverOftenItIsNamed)
{
    // The full path and the relative name lead to the same file and must share one copy.
    const auto named = posix_path(picture("theme/styles/bar.png", {600, 600}, Qt::green));
    // A proper signature followed by junk is recognised as a PNG and fails only when it is
    // decoded.
    write_file(folder / "theme/styles/broken.png", "\x89PNG\r\n\x1a\n not really");
    std::string sheet;
    for (int rule = 0; rule < 1000; ++rule)
        sheet += fmt::format(
            "#r{0} {{ image: url({1}); border-image: url(bar.png); }} #b{0} {{ image: url(broken.png); }}\n", rule,
            named);
    const auto copies = copies_in(expanded(sheet));
    // 3000 names come down to two values: the one copy and the empty name of the broken file.
    EXPECT_EQ(std::set(copies.begin(), copies.end()), (std::set<QString>{copies[0], ""}));
    EXPECT_EQ(copies_written(), 1U);
    // The failure is remembered too, so a thousand uses give one line in the log.
    EXPECT_EQ(times_in(log.text(), "broken.png that a style sheet names: it cannot be decoded"), 1U);

    // The same file for the next theme, and another once it is replaced.
    pictures.begin_theme();
    EXPECT_EQ(copies_in(expanded("a { image: url(bar.png); }")), std::vector{copies[0]});
    picture("theme/styles/bar.png", {600, 600}, Qt::blue);
    // Moves the time well ahead, so that the change shows even if both files were written within
    // one tick of the clock.
    fs::last_write_time(folder / "theme/styles/bar.png", fs::file_time_type::clock::now() + std::chrono::hours(1));
    pictures.begin_theme();
    const auto replaced = copies_in(expanded("a { image: url(bar.png); }"));
    EXPECT_EQ(QImage(replaced.at(0)).pixelColor(4, 4), QColor(Qt::blue));
}

TEST_F(StyleSheet, ThePicturesOfASheetAreMadeTogetherAndEachNamedInItsPlace)
{
    std::vector<QColor> colors;
    std::string sheet;
    for (int hue = 0; hue < 12; ++hue) {
        // Hues 30 degrees apart, from 0 to 330, give twelve colours that cannot be mistaken for
        // each other.
        colors.push_back(QColor::fromHsv(hue * 30, 255, 255).toRgb());
        const auto named = posix_path(picture(fmt::format("theme/styles/{}.png", hue), {300, 200}, colors.back()));
        sheet += fmt::format("#a{0} {{ image: url({0}.png); }} #b{0} {{ border-image: url({1}); }}\n", hue, named);
    }
    const auto copies = copies_in(expanded(sheet));
    ASSERT_THAT(copies, ::testing::SizeIs(24));
    // Each file is named twice in a row, so names 4 and 5 both belong to colour 2. A copy
    // delivered to the wrong place would show another colour.
    for (std::size_t at = 0; at < copies.size(); ++at)
        EXPECT_EQ(QImage(copies[at]).pixel(150, 100), colors[at / 2].rgb()) << at;
    EXPECT_EQ(copies_written(), 12U);
}

TEST_F(StyleSheet, APictureThatNeedsTheDecoderIsNamedWhereItsCopyWillBeAndTheSmallOnesAreCopiedAtOnce)
{
    picture("theme/styles/small.png", {64, 64}, Qt::red);
    picture("theme/styles/photo.png", {1600, 1200}, Qt::green);
    // The root states a size, but what follows is no complete drawing, so it fails only in the
    // decoder.
    write_file(folder / "theme/styles/photo.svg", "<svg viewBox='0 0 1600 1200'><broken");
    const QString sheet =
        "a { image: url(small.png); } b { border-image: url(photo.png); } c { image: url(photo.svg); }";

    // The window's thread goes on at once, and is told when the copy is there.
    const auto first = expand_style_sheet(sheet, places, pictures);
    EXPECT_TRUE(first.waiting);
    const auto named_first = copies_in(first.text);
    ASSERT_THAT(named_first, ::testing::SizeIs(3));
    // Read before the event loop has run, so this copy was made during the call itself.
    EXPECT_EQ(QImage(named_first[0]).pixelColor(4, 4), QColor(Qt::red));
    // The name is settled before the file is made, which lets the sheet be applied without
    // waiting.
    EXPECT_TRUE(named_first[1].startsWith(to_qt(posix_path(folder / "copies")))) << to_std(first.text);

    ASSERT_TRUE(QTest::qWaitFor([this] { return made; }, 30'000));
    EXPECT_EQ(made_copies, std::vector{to_path(named_first[1])}) << "The drawing that cannot be drawn is no copy.";
    EXPECT_EQ(QImage(named_first[1]).pixelColor(4, 4), QColor(Qt::green));
    // Where Qt would warn of a missing file, it reads nothing to show.
    EXPECT_EQ(QImage(named_first[2]).pixelColor(0, 0), QColor(Qt::transparent));
    EXPECT_THAT(log.text(), HasSubstr("photo.svg that a style sheet names"));
    const auto again = expand_style_sheet(sheet, places, pictures);
    EXPECT_FALSE(again.waiting);
    EXPECT_EQ(copies_in(again.text), (std::vector<QString>{named_first[0], named_first[1], ""}));
}

TEST_F(StyleSheet, AThemesPicturesAreSharedByEveryWidgetAndBoundedTogetherBeforeTheyAreDecoded)
{
    // As though the screen were so large that one copy filled Qt's own cache.
    const int qt_limit = QPixmapCache::cacheLimit();
    // The limit is in kilobytes, and a picture of 600 x 600 takes about 1.4 MB. The equal cache
    // keys below are possible only if the limit is raised again for the copies.
    QPixmapCache::setCacheLimit(1);
    // The last argument is the budget of pixels for one theme. Each picture of 600 x 600 takes
    // 360,000 of it, so two fit whole and 180,000 are left.
    StylePictures bounded([this] { return folder / "copies"; }, [this](const std::vector<fs::path>&) { made = true; },
                          900'000);
    const auto copy = [&](const fs::path& path) {
        return copies_in(settled(to_qt("QPushButton { border-image: url(" + posix_path(path) + "); }"), bounded)).at(0);
    };

    const auto first = picture("first.png", {600, 600}, Qt::red);
    const QString shared = copy(first);
    EXPECT_EQ(QPixmap(shared).cacheKey(), QPixmap(shared).cacheKey()) << "Each widget would hold a copy of its own.";
    EXPECT_EQ(copy(first), shared) << "Named again by another sheet, it costs nothing more.";
    // A drawing is sized by its root alone, as a photo by its header.
    write_file(folder / "second.svg", R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 600 600">)"
                                      R"(<rect width="600" height="600" fill="#00ff00"/></svg>)");
    EXPECT_EQ(QImageReader(copy(folder / "second.svg")).size(), QSize(600, 600));

    // What the first two leave is half of the third.
    const QString smaller = copy(picture("third.png", {600, 600}, Qt::blue));
    // 424 x 424 is 179,776 pixels and fits into the 180,000 left; 425 x 425 would be 180,625. Only
    // 224 pixels then remain for the fourth picture.
    EXPECT_EQ(QImageReader(smaller).size(), QSize(424, 424));
    EXPECT_EQ(QImage(smaller).pixelColor(200, 200), QColor(Qt::blue));
    EXPECT_EQ(QPixmap(smaller).cacheKey(), QPixmap(smaller).cacheKey());
    EXPECT_THAT(log.text(), HasSubstr("is shown at 424 x 424 rather than 600 x 600"));
    // Refused by its header, so that no copy is made of it.
    const auto fourth = picture("fourth.png", {600, 600}, Qt::yellow);
    EXPECT_EQ(copy(fourth), "");
    EXPECT_THAT(log.text(), HasSubstr("already take all the memory that a theme may use"));
    // One copy each for the first three, none for the repeated name or the refused picture.
    EXPECT_EQ(copies_written(), 3U);

    // A new theme starts with the full budget, so the picture refused a moment ago now comes at
    // its full size.
    bounded.begin_theme();
    EXPECT_EQ(QImageReader(copy(fourth)).size(), QSize(600, 600));
    // The cache is shared by the whole program, so later tests need its former limit back.
    QPixmapCache::setCacheLimit(qt_limit);
}

} // namespace
} // namespace brackwood
