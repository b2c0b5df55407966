#pragma once

#include "core_lib/qt/item_button.hpp"
#include "manager/profiles/records.hpp"

#include <QFrame>
#include <QPointer>
#include <QTimer>

#include <deque>

class QBoxLayout;
class QLabel;
class QScrollArea;

namespace brackwood {

class App;
class ProfileIconLabel;

/// Shows the selected profile. Its property "profile_id" is the only record of the selection.
/// Tab reaches it, and Space or Enter opens the list as a click does.
class ProfileButton : public QFrame {
    Q_OBJECT

public:
    explicit ProfileButton(App& app, QWidget* parent = nullptr);

    std::optional<std::string> profile_id() const;
    void set_profile(const ProfileSummary& profile);
    /// Selects nothing, and shows `text` in place of a name.
    void clear_profile(const QString& text);
    void set_popup_open(bool opened);

    ProfileIconLabel* const icon_label;
    QLabel* const name_label;
    QLabel* const version_label;
    QLabel* const arrow_label;

Q_SIGNALS:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};

/// Chosen by a click, Space or Enter.
class ProfileListItem : public ItemButton {
    Q_OBJECT

public:
    ProfileListItem(App& app, ProfileSummary profile, QWidget* parent = nullptr);

    /// In place of the profile's own icon.
    void set_icon(const QPixmap& pixmap);

    const ProfileSummary profile;
    ProfileIconLabel* const icon_label;

Q_SIGNALS:
    void selected(const brackwood::ProfileSummary& profile);
};

/// The list to choose a profile from.
class ProfilePopup : public QFrame {
    Q_OBJECT

public:
    explicit ProfilePopup(App& app, QWidget* parent = nullptr);

    /// Of a long list only the first rows are made now; the others follow while it is open.
    void load_profiles(std::vector<ProfileSummary> profiles);
    void clean_profiles();

    /// Shows the list as wide as the button, under it or, for want of room, above it. The keyboard starts on the row
    /// of the button's profile, or else on the first.
    void open_at(QWidget* button);

    QScrollArea* const scroll_area;
    QWidget* const content;
    QBoxLayout* const content_layout;

Q_SIGNALS:
    void profile_selected(const brackwood::ProfileSummary& profile);
    /// Whenever it is hidden, by whatever cause.
    void closed();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void add_next_rows();
    void focus_row_of(const QVariant& profile_id);

    App& app_;
    QPointer<QWidget> button_;
    std::deque<ProfileSummary> without_row_;
    QTimer row_timer_;
};

/// Where a popup of that size opens for a button, within the `available` part of the screen.
QPoint popup_position(const QRect& button, const QSize& popup, const QRect& available);

} // namespace brackwood
