/*
 * Runs a whole test app on themes written into its user folder, and checks what reaches the
 * palette, the style sheets and the icons. The tests share one pattern: files are written,
 * `apply_theme` is called, and then pixels, sheet texts, log lines and dialogs are compared.
 * Colours are chosen so that a single pixel tells which source won. A theme is read when it is
 * applied, so its files have to be there before that call. Problems show in two places: those of a
 * theme in the log, those of a sheet or icon that cannot be loaded mostly in a dialog.
 */
#include "support/dialog_driver.hpp"
#include "support/expect.hpp"
#include "support/test_app.hpp"

#include <QApplication>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

namespace brackwood {
namespace {

/// Every role in `color`, except the button text, which is red.
std::string palette_toml(std::string_view color)
{
    std::string text = "[palette]\n";
    // Goes through all the roles that the program knows, because a palette that lacks one is
    // refused. The red button text is the colour that a tinted icon takes on.
    for (const auto& [key, role] : PALETTE_ROLES)
        text += fmt::format("{} = '{}'\n", key, role == QPalette::ButtonText ? "red" : color);
    return text;
}

// Callers pass evenly coloured pictures, so the centre has the colour of the whole, away from any
// blending at the edges.
QColor centre_color(const QIcon& icon)
{
    return icon.pixmap(8, 8).toImage().pixelColor(4, 4);
}

class Themes : public testing::Test {
protected:
    // Returns the theme's folder, to which a test can add sheets and pictures. A second call with
    // the same id replaces both files.
    fs::path add_theme(const std::string& id, const std::string& palette, const std::string& manifest = "")
    {
        write_file(app.user_themes_dir() / id / "theme.toml", manifest);
        return write_file(app.user_themes_dir() / id / "palette.toml", palette).parent_path();
    }

    fs::path blue_icon() const
    {
        QImage image(8, 8, QImage::Format_ARGB32);
        image.fill(Qt::blue);
        image.save(to_qt(app.work_dir() / "blue.png"));
        return app.work_dir() / "blue.png";
    }

    // Declared before the app, so that both are there while it starts and are destroyed after it.
    DialogDriver dialogs;
    LogRecorder log;
    TestApp app;
};

TEST_F(Themes, AUserThemeChangesPaletteSheetsAndIconsAtOnce)
{
    const auto folder = add_theme("paper", palette_toml("#f0f0e0"));
    write_file(folder / "styles/toolbar.qss", "QWidget { margin: 7px; }");
    add_theme("night", palette_toml("#101010"));
    // `night` brings no toolbar sheet, so the widget below gets the built-in one, which names
    // `QToolBar`.
    app.apply_theme("night");

    QWidget themed;
    QToolButton tinted, fixed;
    app.apply_qss("toolbar.qss", &themed);
    app.set_reloadable_toolbutton_icon(&tinted, blue_icon());
    // The last argument keeps the icon's own colours in every theme.
    app.set_reloadable_toolbutton_icon(&fixed, blue_icon(), true);
    EXPECT_TRUE(themed.styleSheet().contains("QToolBar"));
    // Still blue, because a dark theme leaves icons as they are; the light `paper` below tints
    // this one red.
    EXPECT_EQ(centre_color(tinted.icon()), Qt::blue);

    app.apply_theme("paper");
    EXPECT_EQ(QApplication::palette().color(QPalette::Disabled, QPalette::Window), QColor("#f0f0e0"));
    // The theme's sheet takes the place of the built-in one instead of adding to it, and reaches a
    // widget that was styled before the change.
    EXPECT_EQ(themed.styleSheet(), "QWidget { margin: 7px; }");
    EXPECT_TRUE(qApp->styleSheet().contains("QPushButton")) << "The package has no main.qss of its own.";
    EXPECT_EQ(centre_color(tinted.icon()), Qt::red);
    EXPECT_EQ(centre_color(fixed.icon()), Qt::blue);
    EXPECT_THAT(dialogs.shown(), IsEmpty());
}

/// The block of docs/themes.md after the line that names `file`, as in "`data/themes/x/styles/y.qss`:".
std::string recipe(const std::string& file)
{
    const auto text = read_file(source_dir() / "docs/themes.md");
    const auto caption = text.find("\n`" + file + "`:\n");
    if (caption == std::string::npos)
        throw std::runtime_error("docs/themes.md has no recipe " + file);
    // Skips the rest of the line with the opening fence, such as a language name. The text then
    // runs up to the closing fence and keeps its last line break, which the comparison with a
    // whole file needs.
    const auto start = text.find('\n', text.find("```", caption)) + 1;
    return text.substr(start, text.find("```", start) - start);
}

TEST_F(Themes, AThemesSheetDrawsThePictureThatItNamesBesideIt)
{
    const auto folder = add_theme("meadow", read_file(app.built_in_themes_dir() / "dark/palette.toml"));
    const auto sheet = recipe("data/themes/meadow/styles/toolbar.qss");
    // The shipped sheet as it stands, so that the theme changes nothing of the bar but its picture.
    const std::string picture_rule = "QToolBar { background-image: url(meadow.png); background-repeat: no-repeat; "
                                     "background-position: bottom left; }\n";
    // A change to the shipped toolbar sheet therefore has to be made in docs/themes.md too, byte
    // for byte.
    EXPECT_EQ(replace_all(sheet, picture_rule, ""), read_file(app.styles_path() / "toolbar.qss"));
    write_file(folder / "styles/toolbar.qss", sheet);
    QImage meadow(40, 40, QImage::Format_RGB32);
    meadow.fill(QColor(0, 200, 0));
    ASSERT_TRUE(meadow.save(to_qt(folder / "styles/meadow.png")));
    app.apply_theme("meadow");

    QToolBar bar;
    bar.resize(200, 80);
    app.apply_qss("toolbar.qss", &bar);
    const QImage drawn = bar.grab().toImage();
    // The picture of 40 by 40 pixels covers x 0 to 39 and y 40 to 79 of the bar of 200 by 80. So
    // (20, 60) lies on it, and (150, 20) on the plain background.
    EXPECT_EQ(drawn.pixelColor(20, 60), QColor(0, 200, 0)) << to_std(bar.styleSheet());
    EXPECT_EQ(drawn.pixelColor(150, 20), QApplication::palette().base().color());

    // Its own pictures only: a relative name that climbs out of the theme is refused, and the log says so.
    write_file(app.user_themes_dir() / "stray.png", read_file(folder / "styles/meadow.png"));
    // From the theme's styles folder this name leads to the stray.png just written, so it is
    // refused for where it lies and not for being absent.
    write_file(folder / "styles/toolbar.qss", "QToolBar { background-image: url(../../stray.png); }");
    // Applying the sheet again reads the changed file, without the theme being applied anew.
    app.apply_qss("toolbar.qss", &bar);
    EXPECT_EQ(bar.styleSheet(), "QToolBar { background-image: url(\"\"); }");
    EXPECT_THAT(log.text(), HasSubstr("stray.png that a style sheet names: a relative name may not leave the folder"));
    EXPECT_THAT(dialogs.shown(), IsEmpty());
}

TEST_F(Themes, EveryFormOfAPicturesNameGivesAButtonItsIcon)
{
    const auto folder = add_theme("icons", read_file(app.built_in_themes_dir() / "dark/palette.toml"));
    write_file(folder / "styles/main.qss", "#a { qproperty-icon: url(ic.png); } #b { qproperty-icon: url(\"ic.png\"); }"
                                           " #c { qproperty-icon: url('ic.png'); }");
    QImage icon(16, 16, QImage::Format_RGB32);
    icon.fill(QColor(0, 200, 0));
    ASSERT_TRUE(icon.save(to_qt(folder / "styles/ic.png")));
    app.apply_theme("icons");
    for (const char* name : {"a", "b", "c"}) {
        QToolButton button;
        button.setObjectName(name);
        // Style sheet properties are set when a widget is polished, which would otherwise wait
        // until it is shown.
        button.ensurePolished();
        EXPECT_EQ(centre_color(button.icon()), QColor(0, 200, 0)) << name;
    }
    EXPECT_THAT(log.text(), Not(HasSubstr("a theme may give a property no text")));
}

TEST_F(Themes, APhotoThatComesLateShowsWhereItsSheetStandsAndLeavesWhatWasSetSince)
{
    const auto folder = add_theme("photo", read_file(app.built_in_themes_dir() / "dark/palette.toml"));
    write_file(folder / "styles/main.qss", "QToolButton { qproperty-icon: url(photo.png); }");
    write_file(folder / "styles/toolbar.qss", "QToolBar { background-image: url(photo.png); }");
    QImage photo(1600, 1200, QImage::Format_RGB32);
    photo.fill(QColor(0, 0, 200));
    // Has to be on disk before the theme is applied, since the sheets only name it.
    ASSERT_TRUE(photo.save(to_qt(folder / "styles/photo.png")));
    app.apply_theme("photo");
    // Qt keeps the icons that it read of the application's sheet, and the rest until a widget is styled again.
    QToolButton button;
    QToolBar bar, changed;
    for (QWidget* widget : std::initializer_list<QWidget*>{&bar, &changed})
        widget->resize(200, 80);
    app.apply_qss("toolbar.qss", &bar);
    app.apply_qss("toolbar.qss", &changed);
    // Collects each sheet that is handed to this receiver, to show below that the late photo does
    // not make it get a second, different one.
    std::vector<QString> handed;
    app.install_qss(
        "toolbar.qss", [&](const QString& sheet) { handed.push_back(sheet); }, nullptr);
    const QString own = "QToolBar { background: rgb(200, 0, 0); }";
    // Set after the theme's sheet, so the late photo must not put that sheet back over it. The
    // same holds for the rule added to the application's sheet below.
    changed.setStyleSheet(own);
    const QString added = "\nQPushButton:focus { border: 2px solid palette(highlight); }";
    qApp->setStyleSheet(qApp->styleSheet() + added);

    const QColor blue(0, 0, 200);
    // Polishes the button on every try, and is true once both the icon and the middle of the bar
    // show the photo.
    const auto shown = [&] {
        button.ensurePolished();
        return centre_color(button.icon()) == blue && bar.grab().toImage().pixelColor(100, 40) == blue;
    };
    // Must be asked before `wait_until`, while the photo has had no time to arrive; asked
    // afterwards it would say nothing.
    const bool early = !shown();
    ASSERT_TRUE(wait_until(shown)) << to_std(bar.styleSheet());
    EXPECT_TRUE(early) << "Drawn before the copy was there, so the test proves nothing.";
    // Leaves time for a restyling that comes after the photo, which could still overwrite what was
    // set by hand.
    QTest::qWait(200);
    EXPECT_EQ(changed.styleSheet(), own);
    EXPECT_EQ(changed.grab().toImage().pixelColor(100, 40), QColor(200, 0, 0));
    EXPECT_TRUE(qApp->styleSheet().endsWith(added));
    // An assertion that stops the test, because the next line reads the first element.
    ASSERT_THAT(handed, ::testing::SizeIs(1));
    EXPECT_EQ(handed[0], bar.styleSheet());
    EXPECT_THAT(dialogs.shown(), IsEmpty());
}

TEST_F(Themes, ABrokenThemeIsNotListedAndFallsBackToTheSystem)
{
    // Taken before any theme is applied, as the state that each fallback has to restore.
    const auto system_palette = QApplication::palette();
    const auto good = palette_toml("white");
    // Each case gives a palette, a manifest and a part of the logged reason. The fourth renames
    // two keys, with the line break and the equals sign in the search so that longer names holding
    // `mid` or `dark` stay. `#12345` has five digits, a length that no colour notation has.
    const std::array<std::string, 3> cases[]{
        {good, "name = '  '", "theme name must be a non-empty string"},
        {good, "name = ", "line 1"},
        {"palette = 1", "", "palette must contain a [palette] table"},
        {replace_all(replace_all(good, "\nmid =", "\nx ="), "\ndark =", "\ny ="), "", "palette colors: dark, mid"},
        {replace_all(good, "'white'", "1"), "", "palette color 'window' must be a string"},
        {palette_toml("#12345"), "", "invalid palette color 'window': '#12345'"},
    };
    for (const auto& [palette, manifest, reason] : cases) {
        add_theme("broken", palette, manifest);
        // A working theme goes first, so that a broken one which merely changed nothing would
        // leave `dark` active and fail the checks.
        app.apply_theme("dark");
        app.apply_theme("broken");
        EXPECT_EQ(app.active_theme(), "system") << reason;
        EXPECT_EQ(QApplication::palette(), system_palette) << reason;
        EXPECT_THAT(log.text(), HasSubstr(reason));
        // The three are `system`, `dark` and `light`; the broken package adds no fourth.
        EXPECT_EQ(app.available_themes().size(), 3U) << reason;
    }
    app.apply_theme("absent");
    EXPECT_THAT(log.text(), HasSubstr("Theme 'absent' was not found; using the system theme instead."));
}

TEST_F(Themes, UserPackagesReplaceOrFollowTheBuiltInOnes)
{
    // A user package called `system` leaves the system entry as it is, while one called `dark`
    // replaces the built-in theme in its place. `a-first` has no name in its manifest and is
    // listed by its id, after the built-in themes despite its spelling.
    for (const char* id : {"a-first", "system"})
        add_theme(id, palette_toml("white"));
    add_theme("dark", palette_toml("black"), "name = ' Mine '");
    write_file(app.user_themes_dir() / "notes.txt", "");

    std::vector<std::string> listed;
    for (const auto& [id, name] : app.available_themes())
        listed.push_back(id + "=" + to_std(name));
    EXPECT_THAT(listed,
                ElementsAre("system=Follow system settings", "dark=Mine", "light=Brackwood Light", "a-first=a-first"));
}

TEST_F(Themes, LinksCanBeReadInEveryTheme)
{
    const auto system_link = QApplication::palette().link();
    // `qGray` weighs the colour into 0 to 255, so 128 parts light links on dark from dark links on
    // light.
    const auto brightness = [] { return qGray(QApplication::palette().link().color().rgb()); };
    app.apply_theme("dark");
    EXPECT_GT(brightness(), 128);
    app.apply_theme("light");
    EXPECT_LT(brightness(), 128);
    app.apply_theme("system");
    // The link colour of a theme must not stay behind in the system's palette.
    EXPECT_EQ(QApplication::palette().link(), system_link);
}

TEST_F(Themes, AThemesFolderThatCannotBeCreatedOnlyWarns)
{
    // A plain file stands where the folder should be, so creating the folder fails although the
    // built-in themes can still be read.
    write_file(app.user_themes_dir(), "in the way");
    app.apply_theme("dark");
    EXPECT_EQ(app.active_theme(), "dark");
    EXPECT_THAT(log.text(), HasSubstr("Unable to create the themes folder"));
}

TEST_F(Themes, WidgetsMayGoWhileAResourceErrorIsShown)
{
    std::array<std::unique_ptr<QToolButton>, 3> buttons;
    const auto icon = blue_icon();
    for (auto& button : buttons) {
        button = std::make_unique<QToolButton>();
        app.set_reloadable_toolbutton_icon(button.get(), icon);
    }
    // Removed only after the buttons have their icons, so that the error arises while the theme
    // change loads them again.
    fs::remove(icon);
    dialogs.drive<QMessageBox>([&](QMessageBox& box) {
        // Destroys the buttons while the box is open, in the middle of `apply_theme`. Code that
        // goes through the buttons there must not use a plain pointer to one after the box closes.
        buttons = {};
        box.accept();
    });
    app.apply_theme("dark");
    // One box for three buttons that shared the same file.
    EXPECT_THAT(dialogs.messages(), ElementsAre("Missing icon file: " + icon.string()));
}

TEST_F(Themes, ADrawingFromOutsideStaysSharpAtTheSizeOfItsIcon)
{
    // Declared at 16 pixels, black on its left half and white on its right.
    const auto drawing =
        write_file(app.work_dir() / "half.svg",
                   R"(<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16">)"
                   R"(<rect width="16" height="16" fill="white"/><rect width="8" height="16"/></svg>)");
    // A dark theme leaves the icon untinted, so that black and white can be told apart below.
    app.apply_theme("dark");
    const QIcon icon = app.get_icon(drawing);
    // Once, three times and sixteen times the declared size. At 48 the edge falls between pixels
    // 23 and 24, which must be pure black and pure white.
    for (const int side : {16, 48, 256}) {
        const QImage drawn = icon.pixmap(side).toImage();
        ASSERT_EQ(drawn.size(), QSize(side, side));
        // Where a picture of 16 pixels scaled up would blur the edge over a pixel of its own.
        EXPECT_EQ(drawn.pixelColor(side / 2 - 1, side / 2), QColor(Qt::black)) << side;
        EXPECT_EQ(drawn.pixelColor(side / 2, side / 2), QColor(Qt::white)) << side;
    }
    EXPECT_THAT(dialogs.shown(), IsEmpty());
}

TEST_F(Themes, AnUnusableResourceIsReportedAndReplaced)
{
    app.apply_theme("dark");
    QWidget widget;
    EXPECT_EQ(app.get_picture(app.work_dir() / "absent.png", {16, 16}, "Custom").size(), QSize(16, 16));
    app.apply_qss("absent.qss", &widget);
    // The dot names the styles folder itself, which exists but is no sheet, and so brings another
    // message than a missing file.
    app.apply_qss(".", &widget);

    EXPECT_THAT(dialogs.messages(),
                ElementsAre("Custom", fmt::format("Missing stylesheet file: {}", app.styles_path() / "absent.qss"),
                            HasSubstr("Unable to apply QSS stylesheet")));
    // A sheet that could not be applied must leave no record of its name on the widget.
    EXPECT_FALSE(widget.property("qssRelativePath").isValid());
}

TEST_F(Themes, AnIconIsReportedWhenTheReaderRefusesItWithWhyAndWhenOnlyItsTintingCannotDecodeIt)
{
    const auto damaged = write_file(app.work_dir() / "damaged.png", "no picture");
    const auto drawing = write_file(app.work_dir() / "damaged.svg", "<svg");
    // A few kilobytes that would decode to 144 million pixels, more than a decoder may make of any picture.
    QImage blank(12000, 12000, QImage::Format_Mono);
    blank.fill(0);
    const auto refused = app.work_dir() / "blank.png";
    ASSERT_TRUE(blank.save(to_qt(refused), "PNG"));
    const auto undecodable = fmt::format("Failed to load icon {0}: Unable to load image: {0}", damaged);
    const auto too_large = fmt::format("Failed to load icon {}: This picture has far more pixels than any that the "
                                       "launcher shows.",
                                       refused);
    struct Case {
        std::string theme;
        fs::path path;
        bool no_color_change;
        std::vector<std::string> boxes; ///< Those of the icon.
    };
    // Only tinting has to decode damaged.png at once, and only the light theme tints, so its
    // untinted and dark rows give a null icon without a box. The oversized picture is refused
    // before tinting matters, and so brings a box in all its rows.
    for (const auto& [theme, path, no_color_change, boxes] : std::vector<Case>{
             {"light", damaged, false, {undecodable}},
             {"light", damaged, true, {}},
             {"light", drawing, false, {}},
             {"dark", damaged, false, {}},
             {"dark", drawing, false, {}},
             {"light", refused, false, {too_large}},
             {"light", refused, true, {too_large}},
             {"dark", refused, false, {too_large}},
         }) {
        SCOPED_TRACE(theme + " " + path.filename().string() + (no_color_change ? " untinted" : ""));
        app.apply_theme(theme);
        // Forgets whatever earlier cases or the theme change showed, so that only this icon's
        // boxes are compared.
        dialogs.clear();
        const auto icon = app.get_icon(path, no_color_change);
        EXPECT_EQ(icon.isNull(), boxes.empty()); // Else the warning icon.
        EXPECT_EQ(dialogs.messages(), boxes);
        // A picture is never tinted: only the reader's refusal is told, and then the warning stands in for it.
        dialogs.clear();
        const bool is_refused = path == refused;
        EXPECT_EQ(app.get_picture(path, {16, 16}).size(), is_refused ? QSize(16, 16) : QSize(0, 0));
        EXPECT_EQ(dialogs.messages(), is_refused ? std::vector{too_large} : std::vector<std::string>{});
    }

    // The reason comes from the picture reader, and must be translated like the text around it.
    app.i18n().set_language("zh-TW");
    dialogs.clear();
    app.get_icon(refused);
    EXPECT_THAT(dialogs.messages(), ElementsAre(HasSubstr("這張圖片的像素遠多於啟動器會顯示的任何圖片。")));
}

} // namespace
} // namespace brackwood
