/*
 * Builds a checkable row with a profile's icon, name and version, and the menu that a right click
 * opens on it. A click is reported by the signal selected(), a menu choice by one of the two
 * callbacks given to the constructor. Both pass on a copy of the profile, because what they set
 * off may destroy the row.
 */
#include "pages/manage_profiles/manage_profile_item.hpp"

#include "core_lib/qt/metrics.hpp"
#include "core_lib/qt/modal.hpp"
#include "core_lib/qt/widgets.hpp"
#include "manager/app.hpp"
#include "pages/profile_icon_label.hpp"

#include <QBoxLayout>
#include <QMenu>

namespace brackwood {

ManageProfileItem::ManageProfileItem(App& app, ProfileSummary summary, QWidget* parent, Callback delete_callback,
                                     Callback duplicate_callback)
    : ItemButton(parent), profile(std::move(summary)), app_(app), delete_callback_(std::move(delete_callback)),
      duplicate_callback_(std::move(duplicate_callback))
{
    setObjectName("manageProfileItem");
    // The name is drawn by a child label and the button has no text of its own, so assistive tools
    // are given it here.
    setAccessibleName(to_qt(profile.display_name));
    setAttribute(Qt::WA_LayoutUsesWidgetRect);
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setMinimumHeight(64);
    // Without this policy customContextMenuRequested, connected below, is not emitted.
    setContextMenuPolicy(Qt::CustomContextMenu);

    auto* icon = new ProfileIconLabel(app.icon_dir(), 36, this);
    icon->setFixedSize(40, 40);
    icon->set_icon(profile.icon);
    auto* name = new ElidedLabel(to_qt(profile.display_name), this);
    name->setObjectName("itemName");
    auto* version = new ElidedLabel(to_qt(profile.version_id), this);
    version->setObjectName("itemVersion");

    auto* texts = new QVBoxLayout;
    texts->setSpacing(1);
    texts->setAlignment(Qt::AlignVCenter);
    texts->addWidget(name);
    texts->addWidget(version);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(metrics::SPACE_M, metrics::SPACE_S, metrics::SPACE_M, metrics::SPACE_S);
    row->setSpacing(metrics::SPACE_M);
    row->addWidget(icon);
    row->addLayout(texts, 1);

    // The temporary copy lives until the emission ends, even if a receiver frees the row and its
    // `profile`.
    connect(this, &QPushButton::clicked, this, [this] { Q_EMIT selected(ProfileSummary(profile)); });
    connect(this, &QWidget::customContextMenuRequested, this, &ManageProfileItem::show_right_click_menu);
}

void ManageProfileItem::show_right_click_menu(const QPoint& position)
{
    // A reload may free this row while its menu is open, so the menu is the window's and works with copies.
    const Modal<QMenu> menu(window());
    // Callback and profile are captured by value, and the menu is the connection's context, so a
    // chosen entry needs nothing of the row. An empty callback still gets an entry, which does
    // nothing.
    const auto add_entry = [&](const QString& text, const Callback& callback) {
        connect(menu->addAction(text), &QAction::triggered, menu.get(), [callback, target = profile] {
            if (callback)
                callback(target);
        });
    };
    add_entry(app_.tr_text("Duplicate"), duplicate_callback_);
    add_entry(app_.tr_text("Delete"), delete_callback_);
    menu->exec(mapToGlobal(position));
}

} // namespace brackwood
