/*
 * Builds a profile chooser from a button that shows one profile and a popup with a scrolling list
 * of rows. A press or an opening key on the button emits clicked(), and a click on a row travels
 * from its selected() to the popup's profile_selected(); opening the popup and updating the button
 * are left to the receivers of these signals. open_at() reads the property "profile_id" off the
 * button to find the row to focus. Rows are made in batches, the later ones by a timer while the
 * popup is visible.
 */
#include "pages/launch/profile_picker.hpp"

#include "core_lib/qt/widgets.hpp"
#include "manager/app.hpp"
#include "pages/profile_icon_label.hpp"

#include <QBoxLayout>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QScrollArea>

#include <array>

namespace brackwood {

namespace {

/// A styled row takes about a millisecond, and the list is refilled after every edit and every launch.
constexpr int ROWS_AT_ONCE = 32;

ProfileIconLabel* make_icon_label(const App& app, QWidget* parent)
{
    auto* label = new ProfileIconLabel(app.icon_dir(), 36, parent);
    label->setFixedSize(40, 40);
    return label;
}

QLabel* make_text_label(const char* object_name, std::string_view text, QWidget* parent)
{
    auto* label = new ElidedLabel(to_qt(text), parent);
    label->setObjectName(object_name);
    return label;
}

/// The icon, then the name above the version.
QHBoxLayout* lay_out_profile(QWidget* owner, int vertical_margin, QLabel* icon, QLabel* name, QLabel* version)
{
    auto* layout = new QHBoxLayout(owner);
    layout->setContentsMargins(12, vertical_margin, 12, vertical_margin);
    layout->setSpacing(12);
    layout->addWidget(icon);
    auto* texts = new QVBoxLayout;
    // Stretch 1 gives the texts the spare width, so a widget added to the returned layout, like
    // the button's arrow, ends up at the right edge.
    layout->addLayout(texts, 1);
    texts->setSpacing(1);
    texts->setAlignment(Qt::AlignVCenter);
    texts->addWidget(name);
    texts->addWidget(version);
    return layout;
}

} // namespace

ProfileButton::ProfileButton(App& app, QWidget* parent)
    : QFrame(parent), icon_label(make_icon_label(app, this)), name_label(make_text_label("profileName", {}, this)),
      version_label(make_text_label("profileVersion", {}, this)), arrow_label(plain_label({}, this))
{
    setObjectName("profileButton");
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setFixedHeight(64);
    arrow_label->setObjectName("profileArrow");
    arrow_label->setAlignment(Qt::AlignCenter);
    arrow_label->setFixedWidth(24);
    set_popup_open(false);
    lay_out_profile(this, 8, icon_label, name_label, version_label)->addWidget(arrow_label);
}

std::optional<std::string> ProfileButton::profile_id() const
{
    // An unset property reads as an invalid QVariant, which is null and stands for no selection.
    const auto id = property("profile_id");
    return id.isNull() ? std::nullopt : std::make_optional(to_std(id.toString()));
}

void ProfileButton::set_profile(const ProfileSummary& profile)
{
    setProperty("profile_id", to_qt(profile.id));
    name_label->setText(to_qt(profile.display_name));
    version_label->setText(to_qt(profile.version_id));
    version_label->show();
    icon_label->set_icon(profile.icon);
}

void ProfileButton::clear_profile(const QString& text)
{
    // An invalid value removes the dynamic property, so profile_id() gives nullopt from here on.
    setProperty("profile_id", {});
    name_label->setText(text);
    version_label->clear();
    version_label->hide();
    icon_label->set_icon({});
}

void ProfileButton::set_popup_open(bool opened)
{
    arrow_label->setText(opened ? "▴" : "▾");
}

void ProfileButton::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        Q_EMIT clicked();
    QFrame::mousePressEvent(event);
}

void ProfileButton::keyPressEvent(QKeyEvent* event)
{
    static constexpr std::array OPENING_KEYS{Qt::Key_Space, Qt::Key_Return, Qt::Key_Enter};
    // Enter on the number pad carries KeypadModifier, so that flag is ignored; Ctrl+Enter goes to
    // the base class.
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (plain && is_one_of(static_cast<Qt::Key>(event->key()), OPENING_KEYS))
        Q_EMIT clicked();
    else
        QFrame::keyPressEvent(event);
}

ProfileListItem::ProfileListItem(App& app, ProfileSummary profile, QWidget* parent)
    : ItemButton(parent), profile(std::move(profile)), icon_label(make_icon_label(app, this))
{
    setObjectName("profileItem");
    setCursor(Qt::PointingHandCursor);
    setAutoDefault(true); // Which outside a dialog only lets Enter press it.
    setMinimumHeight(62);
    // The parameter of the same name has been moved from, so the member must be reached through
    // `this`.
    icon_label->set_icon(this->profile.icon);
    lay_out_profile(this, 7, icon_label, make_text_label("itemName", this->profile.display_name, this),
                    make_text_label("itemVersion", this->profile.version_id, this));
    connect(this, &QPushButton::clicked, this, [this] { Q_EMIT selected(this->profile); });
}

void ProfileListItem::set_icon(const QPixmap& pixmap)
{
    icon_label->set_pixmap(pixmap);
}

ProfilePopup::ProfilePopup(App& app, QWidget* parent)
    : QFrame(parent, Qt::Popup), scroll_area(new QScrollArea(this)), content(new QWidget(this)),
      content_layout(new QVBoxLayout(content)), app_(app)
{
    setObjectName("profilePopup");
    setFixedHeight(210);
    content->setObjectName("profileListContent");
    set_spacing(content_layout, 0, 2);
    content_layout->setAlignment(Qt::AlignTop);

    scroll_area->setObjectName("profileScrollArea");
    scroll_area->setWidgetResizable(true);
    scroll_area->setFrameShape(QFrame::NoFrame);
    scroll_area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_area->setWidget(content);

    auto* layout = new QVBoxLayout(this);
    set_spacing(layout, 4, 0);
    layout->addWidget(scroll_area);

    // The interval stays at zero, so a batch waits just for pending events, and the list can paint
    // and scroll in between.
    row_timer_.setSingleShot(true);
    connect(&row_timer_, &QTimer::timeout, this, &ProfilePopup::add_next_rows);
}

void ProfilePopup::load_profiles(std::vector<ProfileSummary> profiles)
{
    clean_profiles();
    std::ranges::move(profiles, std::back_inserter(without_row_));
    // The first batch is made at once, so that open_at() has a row to focus.
    add_next_rows();
}

// Seventy profiles take three passes, of 32, 32 and 6 rows.
void ProfilePopup::add_next_rows()
{
    for (int count = 0; count < ROWS_AT_ONCE && !without_row_.empty(); ++count) {
        auto* row = new ProfileListItem(app_, std::move(without_row_.front()), content);
        without_row_.pop_front();
        connect(row, &ProfileListItem::selected, this, &ProfilePopup::profile_selected);
        content_layout->addWidget(row);
    }
    // A hidden popup stops here with the rest still queued; showEvent() starts the timer again.
    if (isVisible() && !without_row_.empty())
        row_timer_.start();
}

void ProfilePopup::clean_profiles()
{
    // Otherwise a timer already running would add rows of the old list.
    without_row_.clear();
    while (const std::unique_ptr<QLayoutItem> item{content_layout->takeAt(0)}) {
        if (auto* row = item->widget()) {
            // deleteLater() waits for the event loop, so a call from within a row's own signal
            // does not destroy that row under it. Until then hide() keeps it off the screen.
            row->hide();
            row->deleteLater();
        }
    }
}

void ProfilePopup::open_at(QWidget* button)
{
    button_ = button;
    const QRect area(button->mapToGlobal(QPoint()), button->size());
    const auto* screen = QGuiApplication::screenAt(area.center());
    // Must come before size() is read below, or the position would be worked out for the old
    // width.
    setFixedWidth(area.width());
    move(popup_position(area, size(), (screen ? screen : QGuiApplication::primaryScreen())->availableGeometry()));
    show();
    focus_row_of(button->property("profile_id"));
}

void ProfilePopup::focus_row_of(const QVariant& profile_id)
{
    ProfileListItem* chosen = nullptr;
    for (int index = 0; index < content_layout->count(); ++index) {
        auto* row = qobject_cast<ProfileListItem*>(content_layout->itemAt(index)->widget());
        if (row && to_qt(row->profile.id) == profile_id.toString()) {
            chosen = row;
            break;
        }
        // The first row is the fallback: with rows a, b and c and the id c, `chosen` is a until c
        // replaces it.
        chosen = chosen ? chosen : row;
    }
    if (!chosen)
        return;
    chosen->setFocus(Qt::PopupFocusReason);
    scroll_area->ensureWidgetVisible(chosen);
}

void ProfilePopup::showEvent(QShowEvent* event)
{
    QFrame::showEvent(event);
    row_timer_.start();
}

void ProfilePopup::hideEvent(QHideEvent* event)
{
    Q_EMIT closed();
    QFrame::hideEvent(event);
}

void ProfilePopup::mousePressEvent(QMouseEvent* event)
{
    // Qt closes the list and then hands the press on, which on the button would open it again.
    const auto position = event->globalPosition().toPoint();
    // Set anew on each press, so a press elsewhere clears the attribute again. `button_` is null
    // before the first open_at() and once the button is destroyed.
    setAttribute(Qt::WA_NoMouseReplay, button_ && button_->rect().contains(button_->mapFromGlobal(position)));
    QFrame::mousePressEvent(event);
}

QPoint popup_position(const QRect& button, const QSize& popup, const QRect& available)
{
    const int space_below = available.bottom() - button.bottom();
    const int space_above = button.top() - available.top();
    // Below is preferred, and above is taken only if it has more room. On a screen of 1080 rows, a
    // button from 900 to 963 leaves 116 below and 900 above, so a popup 210 high starts at 690 and
    // ends at 899, just over the button.
    const bool opens_above = space_below < popup.height() && space_above > space_below;
    const int y = opens_above ? button.top() - popup.height() : button.bottom() + 1;
    // Not `std::clamp`: on a screen too small for the popup the bounds cross.
    return {std::max(available.left(), std::min(button.left(), available.right() - popup.width() + 1)),
            std::max(available.top(), std::min(y, available.bottom() - popup.height() + 1))};
}

} // namespace brackwood
