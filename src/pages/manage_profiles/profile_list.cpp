#include "pages/manage_profiles/profile_list.hpp"

#include "core_lib/qt/metrics.hpp"
#include "core_lib/qt/widgets.hpp"
#include "pages/manage_profiles/manage_profile_item.hpp"

#include <QVBoxLayout>

#include <ranges>

namespace brackwood {

ProfileList::ProfileList(App& app, QWidget* parent) : QWidget(parent), list_layout(new QVBoxLayout(this)), app_(app)
{
    set_spacing(list_layout, 6, metrics::SPACE_XS);
    list_layout->setAlignment(Qt::AlignTop);
}

void ProfileList::set_profiles(const std::vector<ProfileSummary>& profiles)
{
    // Showing a row lays the whole list out; switched off, that happens once at the end.
    list_layout->setEnabled(false);
    while (const QLayoutItem* item = list_layout->takeAt(list_layout->count() - 1))
        delete item;

    auto old_items = std::exchange(items_, {});
    for (const ProfileSummary& profile : profiles) {
        const auto old = old_items.find(profile.id);
        const bool unchanged = old != old_items.end() && old->second->profile == profile;
        ManageProfileItem* row = unchanged ? old_items.extract(old).mapped() : create_row(profile);
        if (const QLayoutItem* above = list_layout->itemAt(list_layout->count() - 1))
            setTabOrder(above->widget(), row);
        list_layout->addWidget(row);
        row->show();
        items_.emplace(profile.id, row);
    }
    for (ManageProfileItem* row : old_items | std::views::values) {
        row->hide();
        row->deleteLater();
    }
    list_layout->setEnabled(true);
    list_layout->invalidate();
}

void ProfileList::check_row(const std::string& profile_id)
{
    for (const auto& [id, row] : items_)
        row->setChecked(id == profile_id);
}

ManageProfileItem* ProfileList::create_row(const ProfileSummary& profile)
{
    auto* row = new ManageProfileItem(app_, profile, this, std::bind_front(&ProfileList::delete_requested, this),
                                      std::bind_front(&ProfileList::duplicate_requested, this));
    connect(row, &ManageProfileItem::selected, this, &ProfileList::selected);
    return row;
}

} // namespace brackwood
