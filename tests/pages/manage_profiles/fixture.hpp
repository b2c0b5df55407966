/*
 * Gives each test a page over an app in a temporary folder, with short ways to the widgets and the
 * stored profiles. The accessors look up app and page anew at each call, so they stay right after
 * start(), while pointers kept from before it dangle.
 */
#pragma once

#include "manager/profiles/profile_manager.hpp"
#include "pages/manage_profiles/manage_profile_item.hpp"
#include "pages/manage_profiles/manage_profile_page.hpp"
#include "pages/manage_profiles/profile_editor.hpp"
#include "pages/manage_profiles/profile_list.hpp"
#include "pages/manage_profiles/version_picker.hpp"
#include "support/dialog_driver.hpp"
#include "support/expect.hpp"
#include "support/test_app.hpp"

namespace brackwood {

/// The page over real managers, with a game directory given as on the command line. Hidden, it stays offline.
class ManagePage : public ::testing::Test {
protected:
    ManagePage() { start(); }

    void start()
    {
        // The page uses the app and must go first. The folder stays, so saved profiles carry over.
        page.reset();
        app.reset();
        app.emplace(TestAppSetup{.work_dir = folder / "work", .game_dir = folder / "elsewhere"});
        page = std::make_unique<ManageProfilePage>(*app);
    }

    std::string create(const std::string& name, const std::string& version_id = "1.20.1")
    {
        return profiles().create_profile({.name = name, .version_id = version_id, .version_type = "release"}).value();
    }

    ProfileManager& profiles() { return app->profile_manager(); }
    // Returns a copy, fit for comparing before and after.
    ProfileDetail stored(const std::string& id) { return profiles().get_profile(id).value(); }
    ProfileEditor& editor() const { return *page->editor; }
    QComboBox& types() const { return *editor().versions->type_dropdown; }
    QComboBox& versions() const { return *editor().versions->version_dropdown; }
    // Throws for an unknown id. A changed profile gets a new row, so fetch it again after updates.
    ManageProfileItem* row(const std::string& id) const { return page->list_content->profile_items().at(id); }

    TempDir folder;
    DialogDriver dialogs;
    std::optional<TestApp> app;
    std::unique_ptr<ManageProfilePage> page;
};

} // namespace brackwood
