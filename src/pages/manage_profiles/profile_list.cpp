/*
 * Shows one row for each profile and builds the rows as late as possible. `set_profiles` parks a
 * list in `pending_`, and `update_rows` consumes it when the widget is visible, gets shown, or is
 * asked for its rows. Requests made on a row leave through this class's signals, and `check_row`
 * marks the selection.
 */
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
    list_layout->setSizeConstraint(QLayout::SetMinimumSize);
}

// While the list is hidden, a later call replaces the parked list, so the earlier one is never
// built.
void ProfileList::set_profiles(std::vector<ProfileSummary> profiles)
{
    pending_ = std::move(profiles);
    if (isVisible())
        update_rows();
}

void ProfileList::check_row(const std::string& profile_id)
{
    // Remembered for rows that do not exist yet; `create_row` reads it.
    checked_id_ = profile_id;
    for (const auto& [id, row] : items_)
        row->setChecked(id == checked_id_);
}

const std::map<std::string, ManageProfileItem*>& ProfileList::profile_items()
{
    update_rows();
    return items_;
}

std::vector<std::pair<std::string, ManageProfileItem*>> ProfileList::rows_in_order()
{
    update_rows();
    std::vector<std::pair<std::string, ManageProfileItem*>> rows;
    // The layout is walked because the map is sorted by id, not by position.
    for (int index = 0; index < list_layout->count(); ++index) {
        if (auto* row = qobject_cast<ManageProfileItem*>(list_layout->itemAt(index)->widget()))
            rows.emplace_back(row->profile.id, row);
    }
    return rows;
}

void ProfileList::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    update_rows();
}

void ProfileList::update_rows()
{
    // Taking the list out makes further calls return at once. An empty list is still a value and
    // removes the rows.
    const auto profiles = std::exchange(pending_, std::nullopt);
    if (!profiles)
        return;

    // Showing a row lays the whole list out; switched off, that happens once at the end.
    list_layout->setEnabled(false);
    // Deletes the layout's items, not the row widgets. Once the layout is empty, the index is -1
    // and `takeAt` returns null, which ends the loop.
    while (const QLayoutItem* item = list_layout->takeAt(list_layout->count() - 1))
        delete item;

    auto old_items = std::exchange(items_, {});
    for (const ProfileSummary& profile : *profiles) {
        const auto old = old_items.find(profile.id);
        const bool unchanged = old != old_items.end() && old->second->profile == profile;
        // Extracting a kept row takes it out of `old_items`, so that only rows to be destroyed
        // remain there.
        ManageProfileItem* row = unchanged ? old_items.extract(old).mapped() : create_row(profile);
        if (const QLayoutItem* above = list_layout->itemAt(list_layout->count() - 1))
            setTabOrder(above->widget(), row);
        list_layout->addWidget(row);
        row->show();
        items_.emplace(profile.id, row);
    }
    for (ManageProfileItem* row : old_items | std::views::values) {
        // Hidden at once because `deleteLater` destroys the row only when control returns to the
        // event loop.
        row->hide();
        row->deleteLater();
    }
    list_layout->setEnabled(true);
    // Now and not with the next event: rows that lay in a heap would all be painted, and decode their icons.
    list_layout->activate();
}

ManageProfileItem* ProfileList::create_row(const ProfileSummary& profile)
{
    auto* row = new ManageProfileItem(app_, profile, this, std::bind_front(&ProfileList::delete_requested, this),
                                      std::bind_front(&ProfileList::duplicate_requested, this));
    row->setChecked(profile.id == checked_id_);
    connect(row, &ManageProfileItem::selected, this, &ProfileList::selected);
    return row;
}

} // namespace brackwood
