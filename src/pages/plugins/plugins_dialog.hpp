/*
 * Keeps a dialog's widgets, its links to the application and plugin manager, and the state of its
 * icons. The widgets are created once and their pointers never change, while the list's rows are
 * replaced at each refresh. Both references are borrowed, so their objects must outlive the
 * dialog.
 */
#pragma once

#include "core_lib/qt/async.hpp"
#include "manager/plugins/plugin_manager.hpp"

#include <QDialog>
#include <QIcon>

class QComboBox;
class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QMovie;
class QStackedWidget;

namespace brackwood {

class GuiApp;
class PluginDetails;

/// Lists the plugins, and enables, disables and reloads them.
class PluginsDialog : public QDialog {
    Q_OBJECT

public:
    PluginsDialog(GuiApp& app, PluginManager& plugin_manager, QWidget* parent = nullptr);

    void retranslate_ui();
    /// Rebuilds the list from the plugins, the search text and the filter, and keeps the selection if it can.
    void refresh_plugins();
    void reload_plugins();

    QLabel* const title_label;
    QPushButton* const reload_button;
    QPushButton* const folder_button;
    QLabel* const installed_label;
    QLineEdit* const search_edit;
    QComboBox* const filter_combo;
    QListWidget* const plugin_list;
    QLabel* const count_label;
    QStackedWidget* const details_stack;
    QLabel* const empty_title;
    QLabel* const empty_text;
    PluginDetails* const details;
    QDialogButtonBox* const buttons;

protected:
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QLayout* build_header();
    QWidget* build_sidebar();
    QWidget* build_details_stack();
    void connect_signals();

    // Filtered and sorted afresh at each call, from the manager's present plugins.
    std::vector<PluginPointer> visible_plugins() const;
    PluginPointer selected_plugin() const;
    void show_plugin_details();
    void toggle_selected_plugin();
    void open_directory(const fs::path& path) const;
    void show_plugin_warning();

    void load_plugin_icons(std::vector<std::pair<QListWidgetItem*, fs::path>> rows);
    // The row must still be in the list, and a null still changes nothing.
    void show_plugin_icon(QListWidgetItem* row, const fs::path& path, const QPixmap& still);
    void set_row_icon(QListWidgetItem* row, const QIcon& icon);
    void show_themed_icons();
    void release_icon_movies();

    GuiApp& app_;
    PluginManager& plugin_manager_;
    // Set by show_themed_icons, which must run before any row is made.
    QIcon default_plugin_icon_;
    // Children of the dialog, emptied before the rows they draw on are deleted.
    std::vector<QMovie*> icon_movies_;
    // Whether the first show has already fitted the dialog to the screen.
    bool placed_ = false;
    // Its callback holds row pointers, so a refresh cancels it first.
    LatestLoad icon_load_{this};
};

} // namespace brackwood
