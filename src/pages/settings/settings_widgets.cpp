/*
 * Provides the building blocks of the settings pages: the clickable card, the base of the
 * sub-pages with its header and helpers for adding editors, and the scroll area around their
 * content. The helpers append to content_layout in the order of the calls, set the starting value
 * first and only then connect to the edited signal, so that building a page never looks like an
 * edit. Combos keep the stored value as item data beside the translated text, and current_value
 * and select_value work on that data alone.
 */
#include "pages/settings/settings_widgets.hpp"

#include "core_lib/qt/widgets.hpp"
#include "manager/settings/settings_manager.hpp"
#include "pages/gui_app.hpp"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QKeyEvent>
#include <QScrollArea>

namespace brackwood {
namespace {

QLabel* card_label(const QString& text, const char* object_name)
{
    auto* label = named_label(text, object_name);
    // The label lies on top of the card's button; without this it would be the widget under the
    // pointer instead of the button.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

// Keeps the wheel from changing a combo or spin box that the pointer happens to cross while the
// page is being scrolled.
class WheelPasser : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject* /*editor*/, QEvent* event) override
    {
        if (event->type() != QEvent::Wheel)
            return false;
        // Returning true keeps the event from the editor, and ignoring it lets Qt offer it to the
        // parent, so the surrounding area scrolls instead.
        event->ignore();
        return true;
    }
};

/// A scroll area's content, which has the area scroll before it lets its column squeeze anything. A card's style sheet
/// gives it a least height of its own, below its words, which the column would otherwise honour when short of room.
/// A column laid out by width needs none of this: the area gives it the height that its width asks for.
class ScrollContent : public QWidget {
public:
    using QWidget::QWidget;

    QSize minimumSizeHint() const override
    {
        const auto* column = layout();
        if (!column || column->hasHeightForWidth())
            return QWidget::minimumSizeHint();
        // The width may shrink to the minimum, but the height is the preferred one: a column that
        // needs at least 200 and prefers 340 asks for 340, and a viewport of 300 then scrolls.
        return {column->totalMinimumSize().width(), column->totalSizeHint().height()};
    }
};

/// Takes its content only when first shown. A scroll area measures every text of its content at each change of style,
/// and doing that for pages that nobody has opened took a tenth of the launcher's start.
class DeferredScrollArea : public QScrollArea {
public:
    // Parented to the viewport from the start, so it is freed with the area even if the page is
    // never shown.
    QWidget* const content = new ScrollContent(viewport());

protected:
    void showEvent(QShowEvent* event) override
    {
        // True only at the first showing; after that the area already has its widget.
        if (!widget())
            setWidget(content);
        QScrollArea::showEvent(event);
    }
};

} // namespace

SettingsItem::SettingsItem(const QString& title, const QString& description, QWidget* parent) : QPushButton(parent)
{
    setObjectName("settingsItem");
    setCursor(Qt::PointingHandCursor);
    // The words are in child labels and the button has no text of its own, so assistive tools need
    // the name set here.
    setAccessibleName(title);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 10, 16, 10);
    layout->setSpacing(3);
    layout->addWidget(card_label(title, "settingsItemTitle"));
    if (!description.isEmpty())
        layout->addWidget(card_label(description, "settingsItemDescription"));
}

// With expand_content the content fills the rest of the page directly, which suits a single large
// view that scrolls by itself. Otherwise it goes into a scroll area.
SettingsSubPage::SettingsSubPage(GuiApp& app, const QString& title, bool expand_content)
    : content_layout(new QVBoxLayout), app_(app)
{
    setObjectName("settingsSubPage");

    auto* back = new QPushButton("←");
    back->setObjectName("settingsBackButton");
    back->setFixedSize(36, 36);
    back->setCursor(Qt::PointingHandCursor);
    connect(back, &QPushButton::clicked, this, &SettingsSubPage::back_requested);

    auto* header = new QHBoxLayout;
    header->addWidget(back);
    header->addWidget(named_label(title, "settingsSubPageTitle"));
    header->addStretch();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 16, 20, expand_content ? 20 : 4);
    layout->setSpacing(16);
    layout->addLayout(header);
    set_spacing(content_layout, 0, 6);
    if (expand_content) {
        layout->addLayout(content_layout, 1);
        return;
    }
    auto* column = new QVBoxLayout;
    set_spacing(column, 0, 0);
    column->addLayout(content_layout);
    // Takes up the spare height, so that a few editors stay together at the top instead of
    // spreading out.
    column->addStretch();
    layout->addWidget(scroll_area_for(column), 1);
}

void SettingsSubPage::keyPressEvent(QKeyEvent* event)
{
    // Plain Escape acts like the back button and goes no further; with a modifier held it is
    // handled like other keys.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        Q_EMIT back_requested();
        return;
    }
    QWidget::keyPressEvent(event);
}

void SettingsSubPage::add_section_title(const QString& title)
{
    // The gap separates a section from the one before it, so the first title gets none.
    if (content_layout->count() > 0)
        content_layout->addSpacing(16);
    auto* label = named_label(title, "settingsSectionTitle");
    auto font = label->font();
    font.setPointSize(12);
    font.setBold(true);
    label->setFont(font);
    content_layout->addWidget(label);
}

void SettingsSubPage::add_label(const QString& text)
{
    content_layout->addWidget(plain_label(text));
}

void SettingsSubPage::add_help_text(const QString& text)
{
    auto* label = named_label(text, "settingsHelpText");
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    content_layout->addWidget(label);
}

void SettingsSubPage::add_editor(QWidget* editor)
{
    // Strong focus covers Tab and click but not the wheel, which would otherwise move the focus to
    // the editor.
    editor->setFocusPolicy(Qt::StrongFocus);
    // The editor is the filter's parent, so both are deleted together.
    editor->installEventFilter(new WheelPasser(editor));
    content_layout->addWidget(editor);
}

QCheckBox* SettingsSubPage::add_check_box(const QString& text, bool checked)
{
    auto* box = new QCheckBox(text);
    box->setChecked(checked);
    connect(box, &QCheckBox::toggled, this, &SettingsSubPage::edited);
    content_layout->addWidget(box);
    return box;
}

QComboBox* SettingsSubPage::add_choice_combo(const std::string& section, const std::string& field,
                                             std::span<const ChoiceLabel> labels, const std::string& current)
{
    auto* combo = new QComboBox;
    for (const auto& value : app_.settings_manager().choices(section, field)) {
        // The label is found by value, not by position: "zh-TW" gets the translation of "Chinese
        // (Traditional)", and a value that is missing from labels is shown raw.
        const auto known = std::ranges::find(labels, value, &ChoiceLabel::value);
        combo->addItem(app_.tr_text(known == labels.end() ? to_qt(value) : known->label), to_qt(value));
    }
    select_value(combo, current);
    connect(combo, &QComboBox::currentIndexChanged, this, &SettingsSubPage::edited);
    add_editor(combo);
    return combo;
}

// The object name is what a style sheet can select the label by.
QLabel* named_label(const QString& text, const char* object_name)
{
    auto* label = plain_label(text);
    label->setObjectName(object_name);
    return label;
}

QScrollArea* scroll_area_for(QLayout* layout)
{
    auto* area = new DeferredScrollArea;
    area->content->setObjectName("settingsScrollContent");
    // The content widget takes ownership of the layout and of the widgets in it.
    area->content->setLayout(layout);
    area->setObjectName("settingsScrollArea");
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    area->setFocusPolicy(Qt::NoFocus);
    return area;
}

std::string current_value(const QComboBox* combo)
{
    // With nothing selected there is no data, and the result is an empty string.
    return to_std(combo->currentData().toString());
}

void select_value(QComboBox* combo, const std::string& value)
{
    // findData answers -1 for an unknown value; max(-1, 0) gives 0, so the first choice is
    // selected instead of none.
    combo->setCurrentIndex(std::max(combo->findData(to_qt(value)), 0));
}

} // namespace brackwood
