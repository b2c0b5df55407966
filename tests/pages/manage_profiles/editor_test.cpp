/*
 * Drives the profile editor through its widgets, then checks what the profile manager stored and
 * which messages the player got. Tests that need a version list put up a StandIn server with a
 * FakeVendor publishing to it. Pictures and lists arrive some time after the click or show that
 * asks for them, so those tests wait for a visible effect before they go on. Calling start() again
 * rebuilds the app and page over the same folder, which serves as a restart.
 */
#include "core_lib/game/version_list.hpp"
#include "manager/game/game_manager.hpp"
#include "pages/manage_profiles/fixture.hpp"
#include "support/fake_vendor.hpp"
#include "window/main_window.hpp"

#include <QRandomGenerator>
#include <QSpinBox>
#include <QStyleOptionComboBox>
#include <QTest>

#include <thread>

namespace brackwood {
namespace {

class ManageEditor : public ManagePage {
protected:
    // The fixed seed makes two calls of equal size give equal pixels, so an icon can be compared
    // with one prepared separately. Each call overwrites the same noise.png.
    fs::path noise(int width, int height) const
    {
        QImage image(width, height, QImage::Format_RGB32);
        // At four bytes a pixel the rows have no padding, so one run of width * height values
        // fills the image exactly: 20,000 for 200 x 100.
        QRandomGenerator(1).fillRange(reinterpret_cast<quint32*>(image.bits()), qsizetype{width} * height);
        image.save(to_qt(folder / "noise.png"));
        return folder / "noise.png";
    }

    /// Until the page says how it went, since the picture is decoded off the window's thread.
    void replace_icon(const fs::path& file)
    {
        // An accepted picture ends in an info and a refused one in an error, so both are counted,
        // and before the click, lest older messages end the wait. A timeout returns from this
        // helper only; the calling test goes on.
        const auto told = [this] { return app->ui().infos().size() + app->ui().errors().size(); };
        const auto before = told();
        dialogs.choose({file});
        editor().replace_icon_btn->click();
        ASSERT_TRUE(QTest::qWaitFor([&] { return told() > before; }, 10'000));
    }

    void save() { editor().save_button->click(); }
};

TEST_F(ManageEditor, SavesEveryFieldAndClearsTheEmptyOnes)
{
    write_file(app->game_dir() / "versions/pack/pack.json", R"({"id": "pack", "type": "x", "inheritsFrom": "1.20.1"})");
    const auto id = create("Old");
    // 40,004 characters, more than the 32,767 at which a QLineEdit cuts text by default. The outer
    // spaces must be kept here, while those around the name and directory are dropped.
    const std::string arguments = " -D" + std::string(40'000, 'x') + " ";
    editor().name_edit->setText("  New ");
    // Pack is the one modded version in the game directory, so choosing the type is enough to
    // select it.
    types().setCurrentText("Modded");
    editor().game_dir_edit->setText(" /games/new ");
    editor().java_args_edit->setText(to_qt(arguments));
    editor().width_spin->setValue(800);
    editor().height_spin->setValue(600);
    save();

    EXPECT_THAT(app->ui().infos(), ElementsAre("Profile settings saved."));
    EXPECT_EQ(stored(id).name, "New");
    EXPECT_EQ(stored(id).version_id, "pack");
    EXPECT_EQ(stored(id).game_dir, "/games/new");
    EXPECT_EQ(stored(id).resolution, (WindowSize{800, 600}));

    // An empty directory and a resolution of 0 x 0 must be stored as no value, not as an empty
    // path or a size of zero.
    editor().game_dir_edit->clear();
    editor().width_spin->setValue(0);
    editor().height_spin->setValue(0);
    save();
    EXPECT_EQ(stored(id).game_dir, std::nullopt);
    EXPECT_EQ(stored(id).resolution, std::nullopt);
    // Compared as a plain condition so that a failure does not print both long strings.
    EXPECT_TRUE(stored(id).java_args == arguments);
}

TEST_F(ManageEditor, AnIncompleteFormGivesOneWarningAndSavesNothing)
{
    const auto id = create("Kept");
    const ProfileDetail before = stored(id);
    // Each case breaks one rule: a width of 800 with no height, a type that has no versions here,
    // and a name of nothing but spaces.
    const std::pair<std::function<void()>, const char*> cases[] = {
        {[&] { editor().width_spin->setValue(800); }, "Set both resolution values, or set both to Default."},
        {[&] { types().setCurrentText("Modded"); }, "Select a version."},
        {[&] { editor().name_edit->setText("  "); }, "Profile name cannot be empty."}};
    for (const auto& [spoil, warning] : cases) {
        row(id)->click();
        app->ui().clear();
        spoil();
        save();
        EXPECT_THAT(app->ui().warnings(), ElementsAre(warning));
        EXPECT_THAT(app->ui().infos(), IsEmpty());
        EXPECT_EQ(stored(id), before);
    }
}

TEST_F(ManageEditor, AnUnavailableVersionIsListedOnceAndSurvivesASave)
{
    // Both profiles name the same missing version, yet the dropdown must hold one entry for it.
    // The save must write back "lost", not the label with its suffix.
    create("First", "lost");
    const auto second = create("Second", "lost");
    row(second)->click();
    EXPECT_EQ(types().currentText(), "Custom");
    EXPECT_EQ(versions().currentText(), "lost (Unavailable)");
    EXPECT_EQ(versions().count(), 1);

    const ProfileDetail before = stored(second);
    save();
    EXPECT_EQ(stored(second), before);
}

TEST_F(ManageEditor, ANoisyIconSurvivesASaveARenameAndARestart)
{
    const auto id = create("Noisy");
    const std::string icon = prepare_profile_icon(noise(256, 256)).data_url;
    // Guards the test itself: a shorter icon would not show whether some text field had cut the
    // data URL at 32,767 characters.
    ASSERT_GT(icon.size(), 32'767U);
    replace_icon(noise(256, 256));
    EXPECT_THAT(app->ui().infos(), ElementsAre(HasSubstr("will be resized")));
    // A chosen picture stays in the form until the save, so the stored icon is still empty.
    EXPECT_EQ(stored(id).icon, "");

    // This picture is neither square nor 128 pixels high. Its refusal must leave the earlier
    // choice pending, which the next save stores.
    replace_icon(noise(200, 100));
    EXPECT_THAT(app->ui().errors(), ElementsAre("Profile icons must be square and at least 128 x 128 pixels."));
    save();
    editor().name_edit->setText("Renamed");
    save();
    // From here the icon comes from disk, and saving an untouched form must write it back whole.
    start();
    EXPECT_EQ(editor().name_edit->text(), "Renamed");
    save();
    EXPECT_TRUE(stored(id).icon == icon);

    editor().reset_icon_btn->click();
    save();
    EXPECT_EQ(stored(id).icon, "");
}

TEST_F(ManageEditor, ASilentServerHoldsUpNeitherTheWindowNorASaveAndItsLateListKeepsTheChoice)
{
    StandIn stand_in;
    FakeVendor vendor(stand_in);
    vendor.publish({.id = "1.19"});
    vendor.publish({.id = "1.20.1"});
    const auto cache =
        write_file(app->game_manager().manifest().version_manifest_path(), dump_json(vendor.root_manifest()));
    // Ages the cached list by two days, so that the page asks the server although it can already
    // show 1.19 and 1.20.1. As 1.21 was published after the cache was written, its appearance
    // proves that the late answer came.
    fs::last_write_time(cache, fs::last_write_time(cache) - 48h);
    vendor.publish({.id = "1.21"});
    stand_in.disturb("https://", [](Reply& reply) { reply.stall = true; });
    const auto id = create("Waiting");

    start();
    EXPECT_TRUE(app->open_window().isVisible());
    page->show();
    // Only once a request is hanging does the save below show that saving does not wait for the
    // server.
    ASSERT_TRUE(wait_until([&] { return stand_in.count() > 0; }));
    EXPECT_EQ(versions().currentText(), "Minecraft 1.20.1");
    editor().name_edit->setText("Saved");
    save();
    EXPECT_EQ(stored(id).name, "Saved");

    // Neither edit is saved when the list arrives, so replacing the options must keep both the
    // choice and the typed name.
    versions().setCurrentText("Minecraft 1.19");
    editor().name_edit->setText("Typing");
    stand_in.mend();
    stand_in.release_stalled();
    ASSERT_TRUE(wait_until([&] { return versions().findText("Minecraft 1.21") >= 0; }));
    EXPECT_EQ(versions().currentText(), "Minecraft 1.19");
    EXPECT_EQ(editor().name_edit->text(), "Typing");
    EXPECT_THAT(app->ui().errors(), IsEmpty());
    EXPECT_THAT(app->ui().questions(), IsEmpty());
}

TEST_F(ManageEditor, AVersionThatArrivesLateIsNoLongerUnavailable)
{
    StandIn stand_in;
    FakeVendor(stand_in).publish({.id = "1.20.1"});
    create("Early");
    // The hidden page has no list yet, so even a regular release counts as Custom. Showing the
    // page fetches the list, and the type must then change without a click.
    EXPECT_EQ(types().currentText(), "Custom");

    page->show();
    ASSERT_TRUE(wait_until([&] { return types().currentText() == "Vanilla"; }));
    EXPECT_EQ(versions().currentText(), "Minecraft 1.20.1");
}

TEST_F(ManageEditor, AListThatAnotherPartOfTheLauncherFetchesReachesTheHiddenPageAsItArrives)
{
    StandIn stand_in;
    FakeVendor(stand_in).publish({.id = "1.21.1"});
    create("Early", "1.21.1");
    EXPECT_EQ(versions().currentText(), "1.21.1 (Unavailable)");

    // Joining first means the fetch is over before the wait starts; what remains is for the news
    // to reach the page through the event loop.
    std::thread([&manifests = app->game_manager().manifest()] { manifests.get_cached_version_manifest(); }).join();
    ASSERT_TRUE(wait_until([&] { return versions().currentText() == "Minecraft 1.21.1"; }));
    EXPECT_EQ(types().currentText(), "Vanilla");
    EXPECT_EQ(versions().findText("1.21.1 (Unavailable)"), -1);
    EXPECT_FALSE(page->isVisible());
    // One request in all, the thread's own, so the page took over that list.
    EXPECT_EQ(stand_in.count(MOJANG_VERSION_MANIFEST_V2), 1) << "The page fetched a list of its own.";
}

TEST_F(ManageEditor, ALoadersVersionShowsWholeAtTheDefaultSizeInEitherLanguage)
{
    const std::string loader = "fabric-loader-0.16.5-1.21.1";
    write_file(app->game_dir() / "versions" / loader / (loader + ".json"),
               Json{{"id", loader}, {"inheritsFrom", "1.21.1"}, {"type", "release"}}.dump());
    create("Fabric", loader);
    for (const auto* language : {"en", "zh-TW"}) {
        SCOPED_TRACE(language);
        start();
        app->i18n().set_language(language);
        app->apply_theme("light");
        auto& window = app->open_window();
        window.open_manage_profile_page->click();
        const QComboBox* versions = window.manage_profile_page->editor->versions->version_dropdown;
        ASSERT_TRUE(wait_until([&] { return versions->isVisible(); }));
        // Lets pending layout work finish, as the widths measured below depend on it.
        QApplication::processEvents();

        ASSERT_EQ(versions->currentText(), to_qt(loader + " - Minecraft 1.21.1"));
        QStyleOptionComboBox option;
        // The style works out the edit field from the option, which needs the widget's size and
        // font. The field leaves out the arrow, so text wider than it would be cut off.
        option.initFrom(versions);
        const QRect field =
            versions->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, versions);
        EXPECT_LE(versions->fontMetrics().horizontalAdvance(versions->currentText()), field.width());
    }
}

TEST_F(ManageEditor, OfflineWithoutAVersionListThePlayerIsToldOnceHoweverOftenThePageLooks)
{
    StandIn stand_in;
    stand_in.refuse(MOJANG_VERSION_MANIFEST_V2);
    const auto id = create("Offline");
    const auto asked = [&] { return stand_in.count(MOJANG_VERSION_MANIFEST_V2); };

    page->show();
    ASSERT_TRUE(wait_until([&] { return !app->ui().errors().empty(); }));
    // One look may cost several requests, so the number is measured. If it were 2, the five looks
    // of this test would need at least 10.
    const auto each_look = asked();
    std::size_t looks = 1;
    // The list that a look brings replaces the options, so an option put there meanwhile goes with the look's answer,
    // and with it whatever the look had to tell the player.
    auto& options = editor().versions->version_options;
    const auto is_answered = [&] {
        return std::ranges::find(options, "unanswered", &AvailableVersion::id) == options.end();
    };
    const auto look_again = [&](const std::function<void()>& action) {
        action();
        ++looks;
        options.push_back({.id = "unanswered"});
        ASSERT_TRUE(wait_until(is_answered));
        EXPECT_GE(asked(), looks * each_look);
    };
    look_again([&] {
        editor().name_edit->setText("Saved");
        save();
    });
    // Duplicating selects the copy, so the delete that follows removes the copy and the original
    // is still there for the last check.
    look_again([&] { editor().duplicate_button->click(); });
    look_again([&] {
        dialogs.answer(QMessageBox::Yes);
        editor().delete_button->click();
    });
    look_again([&] {
        page->hide();
        page->show();
    });
    EXPECT_THAT(app->ui().errors(),
                ElementsAre("Unable to fetch version manifest and no valid cached manifest is available."));
    EXPECT_EQ(stored(id).name, "Saved");
}

} // namespace
} // namespace brackwood
