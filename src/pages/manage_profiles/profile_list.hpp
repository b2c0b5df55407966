#pragma once

#include "manager/profiles/records.hpp"

#include <QWidget>

#include <map>

class QVBoxLayout;

namespace brackwood {

class App;
class ManageProfileItem;

/// The rows of the Manage Profiles page, one below the other.
class ProfileList : public QWidget {
    Q_OBJECT

public:
    explicit ProfileList(App& app, QWidget* parent = nullptr);

    /// Keeps the rows of unchanged profiles: every save comes through here, and hundreds of rows take long to style.
    void set_profiles(const std::vector<ProfileSummary>& profiles);

    /// Unchecks all the others.
    void check_row(const std::string& profile_id);

    const std::map<std::string, ManageProfileItem*>& profile_items() const { return items_; }

    QVBoxLayout* const list_layout;

Q_SIGNALS:
    void selected(const brackwood::ProfileSummary& profile);
    void duplicate_requested(const brackwood::ProfileSummary& profile);
    void delete_requested(const brackwood::ProfileSummary& profile);

private:
    ManageProfileItem* create_row(const ProfileSummary& profile);

    App& app_;
    std::map<std::string, ManageProfileItem*> items_;
};

} // namespace brackwood
