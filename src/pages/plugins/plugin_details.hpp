#pragma once

#include <QScrollArea>

#include <string_view>
#include <utility>
#include <vector>

class QLabel;
class QPushButton;
class QTextBrowser;

namespace brackwood {

class GuiApp;
class Plugin;

/// A label that plugins.qss styles by that object name.
QLabel* named_label(const char* object_name);

/// Labels under the English titles of the rows of metadata, in the order of the rows.
using TitledLabels = std::vector<std::pair<std::string_view, QLabel*>>;

/// The label under that title.
QLabel* titled(const TitledLabels& labels, std::string_view title);

/// The selected plugin, beside the list of the Plugins dialog.
class PluginDetails : public QScrollArea {
    Q_OBJECT

public:
    static constexpr QSize ICON_SIZE{48, 48};

    explicit PluginDetails(GuiApp& app, QWidget* parent = nullptr);

    void retranslate_ui();
    void show_plugin(const Plugin& plugin);
    void show_icon(const QIcon& icon);
    /// Draws the launcher's own icons anew in the colours of the present theme.
    void show_themed_icons();

    QLabel* const plugin_icon;
    QLabel* const name_label;
    QLabel* const group_label;
    QLabel* const status_label;
    QLabel* const overview_label;
    QTextBrowser* const description_browser;
    QPushButton* const open_plugin_button;
    QPushButton* const toggle_plugin_button;

    /// The two labels of each row of metadata.
    TitledLabels field_labels;
    TitledLabels field_values;

private:
    QLayout* build_identity();
    QLayout* build_metadata();
    QLayout* build_actions();

    GuiApp& app_;
};

} // namespace brackwood
