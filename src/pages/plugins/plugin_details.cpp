#include "pages/plugins/plugin_details.hpp"

#include "core_lib/qt/metrics.hpp"

#include "core_lib/qt/desktop.hpp"
#include "core_lib/qt/widgets.hpp"
#include "manager/plugins/plugin.hpp"
#include "pages/gui_app.hpp"

#include <QFormLayout>
#include <QTextBrowser>
#include <QTextDocument>
#include <QtMath>

namespace brackwood {
namespace {

struct MetadataRow {
    const char* title;
    std::string (*value)(const Plugin&);
};

constexpr std::array<MetadataRow, 5> METADATA{{
    {tr_key("Version"), [](const Plugin& plugin) { return plugin.version; }},
    {tr_key("Plugin ID"), [](const Plugin& plugin) { return plugin.id; }},
    {tr_key("Group"), [](const Plugin& plugin) { return plugin.group; }},
    {tr_key("Required API version"), [](const Plugin& plugin) { return plugin.api_version_range.text(); }},
    {tr_key("Location"), [](const Plugin& plugin) { return plugin.path.string(); }},
}};

/// As high as its text at whatever width the layout offers, which the layout asks before it gives the width. Told only
/// once the text had wrapped at its width, the pane above it would already have been sized without the wrapped lines,
/// and the buttons below would stand cut off at its bottom.
class DescriptionBrowser : public QTextBrowser {
public:
    DescriptionBrowser()
    {
        // The whole pane scrolls, so the description is never a second scrolling box inside it.
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // The room beyond its text goes to the description, above the metadata and the buttons.
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        connect(document(), &QTextDocument::contentsChanged, this, [this] { updateGeometry(); });
    }

    bool hasHeightForWidth() const override { return true; }

    int heightForWidth(int width) const override
    {
        // A copy, since laying out the shown text at a width that it does not have would move it under the reader.
        const std::unique_ptr<QTextDocument> text(document()->clone());
        text->setTextWidth(std::max(0, width - 2 * frameWidth()));
        return std::max(fontMetrics().height(), qCeil(text->size().height())) + 2 * frameWidth();
    }

    QSize sizeHint() const override { return {QTextBrowser::sizeHint().width(), heightForWidth(width())}; }
    QSize minimumSizeHint() const override { return {0, fontMetrics().height() + 2 * frameWidth()}; }
};

/// Even a word that is too long does not widen the page.
void wrap_within_layout(QLabel* label)
{
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Minimum);
    label->setWordWrap(true);
}

} // namespace

QLabel* named_label(const char* object_name)
{
    auto* label = plain_label();
    label->setObjectName(object_name);
    return label;
}

QLabel* titled(const TitledLabels& labels, std::string_view title)
{
    return std::ranges::find(labels, title, &TitledLabels::value_type::first)->second;
}

PluginDetails::PluginDetails(GuiApp& app, QWidget* parent)
    : QScrollArea(parent), plugin_icon(named_label("pluginIcon")), name_label(named_label("pluginName")),
      group_label(named_label("pluginsMuted")), status_label(named_label("pluginsMuted")),
      overview_label(named_label("pluginsSectionTitle")), description_browser(new DescriptionBrowser),
      open_plugin_button(new QPushButton), toggle_plugin_button(primary_button()), app_(app)
{
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);

    description_browser->setFrameShape(QFrame::NoFrame);
    description_browser->document()->setDocumentMargin(0);
    // Left to itself, the browser would load a link's target in place of the description.
    description_browser->setOpenLinks(false);
    connect(description_browser, &QTextBrowser::anchorClicked, this,
            [](const QUrl& link) { open_web_address(link.toString()); });
    show_themed_icons();

    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(24, 20, 20, 20);
    layout->setSpacing(18);
    // The actions come first, as the details below them may be taller than the pane, which shows its top.
    layout->addLayout(build_identity());
    layout->addWidget(status_label);
    layout->addLayout(build_actions());
    layout->addWidget(overview_label);
    layout->addWidget(description_browser, 1);
    layout->addLayout(build_metadata());
    setWidget(content);
}

QLayout* PluginDetails::build_identity()
{
    plugin_icon->setAlignment(Qt::AlignCenter);
    plugin_icon->setFixedSize(56, 56);
    wrap_within_layout(name_label);
    wrap_within_layout(group_label);

    auto* text = new QVBoxLayout;
    text->setSpacing(2);
    text->addWidget(name_label);
    text->addWidget(group_label);

    auto* identity = new QHBoxLayout;
    identity->addWidget(plugin_icon);
    identity->addLayout(text, 1);
    return identity;
}

QLayout* PluginDetails::build_actions()
{
    auto* actions = new QVBoxLayout;
    actions->setSpacing(metrics::SPACE_S);
    actions->addWidget(open_plugin_button, 0, Qt::AlignLeft);
    actions->addWidget(toggle_plugin_button, 0, Qt::AlignLeft);
    return actions;
}

QLayout* PluginDetails::build_metadata()
{
    auto* form = new QFormLayout;
    form->setHorizontalSpacing(24);
    form->setVerticalSpacing(14);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    form->setRowWrapPolicy(QFormLayout::WrapLongRows);
    for (const auto& row : METADATA) {
        auto* title = field_labels.emplace_back(row.title, named_label("pluginsMuted")).second;
        auto* value = field_values.emplace_back(row.title, plain_label()).second;
        wrap_within_layout(value);
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        form->addRow(title, value);
    }
    return form;
}

void PluginDetails::retranslate_ui()
{
    overview_label->setText(app_.tr_text("Overview"));
    open_plugin_button->setText(app_.tr_text("Open plugin folder"));
    for (const auto& row : METADATA)
        titled(field_labels, row.title)->setText(app_.tr_text(row.title));
}

void PluginDetails::show_plugin(const Plugin& plugin)
{
    if (plugin.description.is_string() && is_truthy(plugin.description))
        description_browser->setMarkdown(to_qt(display_text(plugin.description)));
    else
        description_browser->setPlainText(app_.tr_text("This plugin does not provide a description."));

    toggle_plugin_button->setText(plugin.enabled() ? app_.tr_text("Disable plugin") : app_.tr_text("Enable plugin"));
    toggle_plugin_button->setEnabled(!plugin.is_changing_state());
    name_label->setText(to_qt(plugin.name));
    group_label->setText(to_qt(plugin.group));
    status_label->setText(plugin.enabled() ? app_.tr_text("Enabled") : app_.tr_text("Disabled"));
    for (const auto& row : METADATA)
        titled(field_values, row.title)->setText(to_qt(row.value(plugin)));
}

void PluginDetails::show_themed_icons()
{
    open_plugin_button->setIcon(app_.get_icon(app_.icon_dir() / "file.png"));
}

void PluginDetails::show_icon(const QIcon& icon)
{
    plugin_icon->setPixmap(icon.pixmap(ICON_SIZE));
}

} // namespace brackwood
