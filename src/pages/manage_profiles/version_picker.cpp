/*
 * Lets the player choose a version through two linked drop-downs. `version_options` holds the
 * versions of all categories; `filter_versions` copies those of the chosen category into the
 * second drop-down, each item carrying its whole record, and `current` reads the record back.
 * `show_version` and `update_options` both go through `ensure_option` and `select`, so a version
 * that is missing from the options can still be shown and kept.
 */
#include "pages/manage_profiles/version_picker.hpp"

#include "core_lib/qt/widgets.hpp"
#include "manager/app.hpp"

#include <QComboBox>
#include <QHelpEvent>
#include <QStylePainter>
#include <QToolTip>

namespace brackwood {
namespace {

/// Shows a version's name shortened in its middle when it does not fit, with the whole name as its tool tip. A loader's
/// name ends in the game's version, which a cut at the end would lose.
class VersionDropdown : public QComboBox {
public:
    using QComboBox::QComboBox;

protected:
    void paintEvent(QPaintEvent* /*event*/) override
    {
        QStylePainter painter(this);
        painter.setPen(palette().color(QPalette::Text));
        QStyleOptionComboBox option;
        initStyleOption(&option);
        painter.drawComplexControl(QStyle::CC_ComboBox, option);
        // Changes only the text in this local option. The combo box keeps the full name, which
        // `currentText` and the tool tip use.
        option.currentText = visible_text(option);
        painter.drawControl(QStyle::CE_ComboBoxLabel, option);
    }

    bool event(QEvent* event) override
    {
        // A tool tip that was set explicitly takes precedence, and a name that fits gets none from
        // here.
        if (event->type() == QEvent::ToolTip && toolTip().isEmpty()) {
            QStyleOptionComboBox option;
            initStyleOption(&option);
            if (visible_text(option) != currentText()) {
                QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), plain_tooltip(currentText()), this);
                return true;
            }
        }
        return QComboBox::event(event);
    }

private:
    QString visible_text(const QStyleOptionComboBox& option) const
    {
        // The style's edit field leaves out the frame and the arrow, so the name is shortened to
        // the room it really has.
        const QRect field = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
        return fontMetrics().elidedText(currentText(), Qt::ElideMiddle, field.width());
    }
};

} // namespace

VersionPicker::VersionPicker(const App& app, QWidget* parent)
    : QObject(parent), type_dropdown(new QComboBox(parent)), version_dropdown(new VersionDropdown(parent))
{
    for (QComboBox* dropdown : {type_dropdown, version_dropdown})
        dropdown->setObjectName("Dropdown");
    // The categories' names are short, and the versions' take the whole width of the form.
    type_dropdown->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    version_dropdown->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Bases the preferred width on 24 characters instead of the longest entry, so one long name
    // does not widen the form.
    version_dropdown->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    version_dropdown->setMinimumContentsLength(24);

    for (const auto& [label, source] : VERSION_CATEGORIES)
        type_dropdown->addItem(app.tr_text(label), source);
    // Connected after the filling, since the first `addItem` selects index 0 and would already run
    // the filter.
    connect(type_dropdown, &QComboBox::currentIndexChanged, this, &VersionPicker::filter_versions);
}

void VersionPicker::show_version(const std::string& version_id, const std::string& version_type)
{
    // Kept beyond this call, so that `update_options` can put the version back into a new list
    // that lacks it.
    stored_version_ = AvailableVersion{.id = version_id, .version_type = version_type};
    select(ensure_option(*stored_version_));
}

void VersionPicker::update_options(std::vector<AvailableVersion> options)
{
    const auto previous = std::exchange(version_options, std::move(options));
    // Must come before the comparison. If the old options were A and the unavailable X, and the
    // new ones are only A, adding X again makes both lists equal and nothing is refilled.
    if (stored_version_)
        ensure_option(*stored_version_);
    // Most refreshes bring nothing new, and refilling would disturb a list that is open.
    if (version_options == previous)
        return;
    // The drop-down still holds the old records here, so this is the player's choice from before
    // the refresh, even if the new options lack it.
    if (const auto chosen = current())
        select(ensure_option(*chosen));
    else
        filter_versions();
}

std::optional<AvailableVersion> VersionPicker::current() const
{
    const QVariant data = version_dropdown->currentData();
    return data.canConvert<AvailableVersion>() ? std::optional(data.value<AvailableVersion>()) : std::nullopt;
}

// Matches by id alone, so a listed version keeps its own type and source. Returns a copy, because
// a later `push_back` may move the elements. A placeholder gets the source "custom" and thus
// appears under Custom.
AvailableVersion VersionPicker::ensure_option(const AvailableVersion& version)
{
    if (const auto found = std::ranges::find(version_options, version.id, &AvailableVersion::id);
        found != version_options.end())
        return *found;
    version_options.push_back({.id = version.id,
                               .display_name = version.id + " (Unavailable)",
                               .version_type = version.version_type.empty() ? "custom" : version.version_type,
                               .source = "custom"});
    return version_options.back();
}

void VersionPicker::select(const AvailableVersion& version)
{
    const int category = type_dropdown->findData(to_qt(version.source));
    // Changing the index runs `filter_versions` through the signal. An unchanged index sends no
    // signal, so the other branch calls it directly; either way the list is refilled before the
    // search below.
    if (category >= 0 && category != type_dropdown->currentIndex())
        type_dropdown->setCurrentIndex(category);
    else
        filter_versions();

    for (int index = 0; index < version_dropdown->count(); ++index) {
        if (version_dropdown->itemData(index).value<AvailableVersion>().id == version.id)
            return version_dropdown->setCurrentIndex(index);
    }
}

void VersionPicker::filter_versions()
{
    const std::string source = to_std(type_dropdown->currentData().toString());
    // Clearing and refilling would otherwise report intermediate selections to whoever listens to
    // this drop-down. The first item added becomes the current one; with no match, nothing is
    // selected and `current` returns nothing.
    const QSignalBlocker blocker(version_dropdown);
    version_dropdown->clear();
    for (const AvailableVersion& version : version_options) {
        if (version.source == source)
            version_dropdown->addItem(to_qt(version.display_name), QVariant::fromValue(version));
    }
}

} // namespace brackwood
