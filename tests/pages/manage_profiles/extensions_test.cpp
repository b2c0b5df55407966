/*
 * Checks the three things an extension can add to the page: tabs, action buttons and profile
 * subscribers. Each call that adds one returns a function that takes it back, and the tests call
 * these functions twice, or after the widget or even the page is gone. Errors thrown by an
 * extension's own code must not stop the others.
 */
#include "pages/manage_profiles/fixture.hpp"
#include "pages/manage_profiles/profile_tabs.hpp"

namespace brackwood {
namespace {

class ManageExtensions : public ManagePage {
protected:
    QStringList titles() const
    {
        QStringList found;
        for (int index = 0; index < page->profile_tabs->count(); ++index)
            found << page->profile_tabs->tabText(index);
        return found;
    }

    // The index must lie within the layout, since itemAt() gives null beyond its end.
    QPushButton* action(int index) const
    {
        return qobject_cast<QPushButton*>(editor().plugin_actions->itemAt(index)->widget());
    }
};

TEST_F(ManageExtensions, ARefusedTabChangesNothing)
{
    auto* taken = new QScrollArea;
    QScrollArea spare;
    page->add_page("Mods", taken);
    // The cases also fix the order of the checks: the name's form, then the area, then a name in
    // use, then an area in use. "Mods" without an area is thus refused for the area, though the
    // name is taken too.
    const std::tuple<QString, QScrollArea*, std::string> cases[] = {{"  ", nullptr, "Invalid page name"},
                                                                    {"Mods", nullptr, "Page must be a QScrollArea"},
                                                                    {"Mods", &spare, "Page name already exists"},
                                                                    {"mods", taken, "Page is already registered"}};
    for (const auto& [name, area, message] : cases)
        EXPECT_EQ(error_of<ValueError>([&, name = name, area = area] { page->add_page(name, area); }), message);
    EXPECT_EQ(error_of<ValueError>([&] { page->remove_page("Profile settings"); }),
              "The profile settings page cannot be removed");
    // Names are matched by case, so "mods" finds no tab.
    EXPECT_FALSE(page->remove_page("mods"));
    EXPECT_THAT(titles(), ElementsAre("Profile settings", "Mods"));
}

TEST_F(ManageExtensions, ARemoverTakesOnlyItsOwnTab)
{
    const QPointer first = new QScrollArea;
    const auto remove_first = page->add_page("Version", first);
    remove_first();
    auto* second = new QScrollArea;
    const auto remove_second = page->add_page("Version", second);
    // The second tab bears the same name, so a remover that went by name would take it here.
    remove_first();
    ASSERT_TRUE(wait_until([&] { return first.isNull(); }));

    // Deleting the area must free its name, or the next add_page() would throw. The second remover
    // then has nothing left and must spare the third tab.
    delete second;
    const auto remove_third = page->add_page("Version", new QScrollArea);
    remove_second();
    app->i18n().set_language("zh-TW");
    EXPECT_THAT(titles(), ElementsAre("設定檔選項", "版本"));

    // A remover may outlive the page and must then do nothing.
    page.reset();
    remove_third();
}

TEST_F(ManageExtensions, ActionsLineUpSurviveTheirErrorsAndLeaveOnce)
{
    const LogRecorder log;
    int clicks = 0;
    EXPECT_THROW(page->add_plugin_action(" ", [] {}), ValueError);
    EXPECT_THROW(page->add_plugin_action("Text", {}), TypeError);
    const auto remove_counter = page->add_plugin_action(" Count", [&] { ++clicks; });
    const auto remove_broken = page->add_plugin_action("Break", [] { throw std::runtime_error("broken action"); });

    QPushButton* counter = action(0);
    counter->click();
    // The exception must end up in the log, as Qt does not support exceptions leaving a slot.
    action(1)->click();
    EXPECT_THAT(log.text(), HasSubstr("broken action"));

    remove_counter();
    remove_counter();
    // The removed button still exists until the event loop runs, but its click must no longer
    // reach the counter.
    counter->click();
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(action(0)->text(), "Break");

    delete action(0);
    remove_broken();
    // The layout keeps one item of its own behind the actions, hence 1 and not 0.
    EXPECT_EQ(editor().plugin_actions->count(), 1);
}

TEST_F(ManageExtensions, SubscribersFollowTheStoredProfileWhateverTheOthersThrow)
{
    int refused_calls = 0;
    const auto refused = [&](const auto&) { throw std::runtime_error(std::to_string(++refused_calls)); };
    // A subscriber is called at once, here with no profile. As it throws, the caller gets the
    // error and the subscriber is not kept, so its count stays at 1.
    EXPECT_EQ(error_of([&] { page->subscribe_profile(refused); }), "1");
    // Accepts the first call without a profile, so it is kept, then throws for each real one ahead
    // of the recorder below.
    page->subscribe_profile([](const auto& profile) {
        if (profile)
            throw std::runtime_error("broken subscriber");
    });
    std::vector<std::string> seen;
    const auto unsubscribe =
        page->subscribe_profile([&](const auto& profile) { seen.push_back(profile ? profile->name : "-"); });

    const auto id = create("First");
    profiles().update_profile(id, {.name = "Second"});
    unsubscribe();
    unsubscribe();
    row(id)->click();
    EXPECT_THAT(seen, ElementsAre("-", "First", "Second"));
    EXPECT_EQ(refused_calls, 1);
}

} // namespace
} // namespace brackwood
