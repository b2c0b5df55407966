/*
 * Exposes PluginsDialog to Python as pages.plugins, mainly as a table that maps attribute names to
 * the dialog's widgets. Widgets held by the nested PluginDetails are reached through the dialog's
 * details, so Python sees them as if they sat on the dialog itself. The two sets of metadata
 * labels come out as dicts, and three operations are bound as methods.
 */
#include "pages/plugins/plugins_dialog.hpp"
#include "pages/plugins/plugin_details.hpp"
#include "python/bindings/widget_fields.hpp"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QTextBrowser>

namespace brackwood::python {
namespace {

using Dialog = PluginsDialog;

/// The labels of the details' rows, under the English titles that they are translated from.
auto metadata_labels(TitledLabels PluginDetails::*labels)
{
    // The dict is built anew at each call, so adding or removing a key in it leaves the dialog's
    // own rows as they were.
    return [labels](const Dialog& dialog) {
        py::dict rows;
        for (const auto& [title, label] : dialog.details->*labels)
            rows[py::str(title.data(), title.size())] = to_python(label);
        return rows;
    };
}

// Chains two steps into one accessor, from the dialog to its details and from there to the member.
// A member pointer of PluginDetails cannot be applied to a Dialog directly.
template <class Member>
auto details_field(Member member)
{
    return part_field(&Dialog::details, member);
}

} // namespace

BRACKWOOD_MODULE("pages.plugins")
{
    module.type<Dialog>("PluginsDialog")
        .init("(self, app, plugin_manager, parent=None)",
              [](const GuiApp&, PluginManager& plugin_manager, QWidget* parent) {
                  // The dialog is built on current_app(); the app that the caller passes is left
                  // unnamed and unused.
                  return new Dialog(current_app(), plugin_manager, parent);
              })
        .field("app", &owning_app)
        .field("plugin_manager", app_field(&App::plugin_manager))
        .field("title_label", &Dialog::title_label)
        .field("reload_button", &Dialog::reload_button)
        .field("folder_button", &Dialog::folder_button)
        .field("installed_label", &Dialog::installed_label)
        .field("search_edit", &Dialog::search_edit)
        .field("filter_combo", &Dialog::filter_combo)
        .field("plugin_list", &Dialog::plugin_list)
        .field("count_label", &Dialog::count_label)
        .field("details_stack", &Dialog::details_stack)
        .field("empty_title", &Dialog::empty_title)
        .field("empty_text", &Dialog::empty_text)
        .field("plugin_icon", details_field(&PluginDetails::plugin_icon))
        .field("name_label", details_field(&PluginDetails::name_label))
        .field("group_label", details_field(&PluginDetails::group_label))
        .field("status_label", details_field(&PluginDetails::status_label))
        .field("overview_label", details_field(&PluginDetails::overview_label))
        .field("description_browser", details_field(&PluginDetails::description_browser))
        .field("field_labels", metadata_labels(&PluginDetails::field_labels))
        .field("field_values", metadata_labels(&PluginDetails::field_values))
        .field("open_plugin_button", details_field(&PluginDetails::open_plugin_button))
        .field("toggle_plugin_button", details_field(&PluginDetails::toggle_plugin_button))
        .field("buttons", &Dialog::buttons)
        .def("retranslate_ui(self, *args, **kwargs)", ignoring_arguments(&Dialog::retranslate_ui))
        .def("refresh_plugins(self, *args, **kwargs)", ignoring_arguments(&Dialog::refresh_plugins))
        .def("reload_plugins(self)", &Dialog::reload_plugins);
    // The one that the Settings page opens, which keeps no reference to it, is found through PyQt alone.
    wrap_when_announced<Dialog>();
}

} // namespace brackwood::python
