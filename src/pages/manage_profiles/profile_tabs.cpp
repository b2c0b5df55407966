/*
 * Keeps the tabs and a list that maps untranslated names to pages. `add_page` and `remove_page`
 * change both together, and `retranslate` derives the captions from the stored names whenever the
 * language changes.
 */
#include "pages/manage_profiles/profile_tabs.hpp"

#include "core_lib/common/exception.hpp"
#include "manager/app.hpp"

namespace brackwood {
namespace {

constexpr const char* SETTINGS_TAB = tr_key("Profile settings");

} // namespace

ProfileTabs::ProfileTabs(App& app, QScrollArea* settings_page, QWidget* parent) : QTabWidget(parent), app_(app)
{
    // Added first, which gives it index 0.
    add_page(SETTINGS_TAB, settings_page);
    connect(&app.i18n(), &TranslationManager::language_changed, this, &ProfileTabs::retranslate);
}

void ProfileTabs::add_page(const QString& name, QScrollArea* page)
{
    if (name.trimmed().isEmpty())
        throw ValueError("Invalid page name");
    if (!page)
        throw ValueError("Page must be a QScrollArea");
    if (page_named(name))
        throw ValueError("Page name already exists");
    if (std::ranges::any_of(tabs_, [page](const Tab& tab) { return tab.page == page; }))
        throw ValueError("Page is already registered");

    // An entry whose page was deleted no longer blocks its name, but it must go before the name is
    // used again: `page_named` would find the dead entry first and return null.
    std::erase_if(tabs_, [](const Tab& tab) { return tab.page.isNull(); });
    tabs_.push_back({name, page});
    addTab(page, app_.tr_text(name));
}

bool ProfileTabs::remove_page(const QString& name)
{
    if (name == SETTINGS_TAB)
        throw ValueError("The profile settings page cannot be removed");
    QScrollArea* page = page_named(name);
    if (!page)
        return false;

    std::erase_if(tabs_, [page](const Tab& tab) { return tab.page == page; });
    page->hide();
    page->deleteLater();
    // `removeTab` does not delete the page. The pointer is still valid here, as `deleteLater`
    // waits for the event loop.
    removeTab(indexOf(page));
    return true;
}

QScrollArea* ProfileTabs::page_named(const QString& name) const
{
    const auto found = std::ranges::find(tabs_, name, &Tab::name);
    return found == tabs_.end() ? nullptr : found->page.data();
}

void ProfileTabs::retranslate()
{
    for (const Tab& tab : tabs_)
        setTabText(indexOf(tab.page), app_.tr_text(tab.name));
}

} // namespace brackwood
