#pragma once

#include "manager/profiles/records.hpp"

#include <QWidget>

#include <map>

class QVBoxLayout;

namespace brackwood {

class App;
class ManageProfileItem;

/// The rows of the Manage Profiles page. Hundreds of rows take long to style, so they are built only once somebody
/// looks, and those of unchanged profiles are kept from one list to the next.
class ProfileList : public QWidget {
    Q_OBJECT

public:
    explicit ProfileList(App& app, QWidget* parent = nullptr);

    void set_profiles(std::vector<ProfileSummary> profiles);

    /// Unchecks all the others.
    void check_row(const std::string& profile_id);

    const std::map<std::string, ManageProfileItem*>& profile_items();
    /// The same, in the list's order.
    std::vector<std::pair<std::string, ManageProfileItem*>> rows_in_order();

    QVBoxLayout* const list_layout;

Q_SIGNALS:
    void selected(const brackwood::ProfileSummary& profile);
    void duplicate_requested(const brackwood::ProfileSummary& profile);
    void delete_requested(const brackwood::ProfileSummary& profile);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void update_rows();
    ManageProfileItem* create_row(const ProfileSummary& profile);

    App& app_;
    std::optional<std::vector<ProfileSummary>> pending_; ///< What the rows do not show yet.
    std::string checked_id_;
    std::map<std::string, ManageProfileItem*> items_;
};

} // namespace brackwood
