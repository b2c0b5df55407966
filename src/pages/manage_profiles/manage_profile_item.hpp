/*
 * Declares a list row that owns a copy of one profile.
 */
#pragma once

#include "core_lib/qt/item_button.hpp"
#include "manager/profiles/records.hpp"

#include <functional>

namespace brackwood {

class App;

/// One row of the Manage Profiles page's list.
class ManageProfileItem : public ItemButton {
    Q_OBJECT

public:
    using Callback = std::function<void(const ProfileSummary&)>;

    ManageProfileItem(App& app, ProfileSummary summary, QWidget* parent = nullptr, Callback delete_callback = {},
                      Callback duplicate_callback = {});

    void show_right_click_menu(const QPoint& position);

    // Constant for the row's lifetime, so showing changed data takes a new row.
    const ProfileSummary profile;

Q_SIGNALS:
    void selected(const brackwood::ProfileSummary& profile);

private:
    // Held by reference, so it must outlive the row.
    App& app_;
    // May be empty, as may the next; choosing its menu entry then does nothing.
    Callback delete_callback_;
    Callback duplicate_callback_;
};

} // namespace brackwood
