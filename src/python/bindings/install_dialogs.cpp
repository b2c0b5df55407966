/*
 * Exposes the dialogs that install Java and add modded versions, together with the texts of the
 * install stages and the sentence for an unsupported loader. The constructors take an app to
 * satisfy the Python signature but build the dialog on current_app(). The manager fields are
 * likewise looked up through current_app() at each read and not stored with the dialog.
 */
#include "manager/game/game_manager.hpp"
#include "pages/install/add_modded_version_dialog.hpp"
#include "pages/install/forge_profile_install_dialog.hpp"
#include "pages/install/install_java_dialog.hpp"
#include "pages/install/loader_errors.hpp"
#include "python/bindings/widget_fields.hpp"

#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

namespace brackwood::python {
namespace {

/// Whatever the plugin's `translate` answers is the result, unchanged.
py::object unsupported_loader_sentence(py::handle error, py::handle translate)
{
    // Attributes are read by name, so any Python object with loader_name and target_version will
    // do as the error. A missing attribute surfaces as a Python exception.
    const auto text = [&](const char* name) { return from_python<std::string>(error.attr(name)); };
    // None is what the caller gets if the formatter never calls the lookup below.
    py::object said = py::none();
    // The C++ formatter picks the key and the values, but its own result is dropped. The lookup
    // stores the plugin's answer in said and returns an empty QString merely to satisfy the
    // callback's type, since an answer that is not text could not travel through a QString.
    format_unsupported_loader_version({text("loader_name"), text("target_version")},
                                      [&](const QString& key, const TextValues& values) {
                                          py::dict named;
                                          for (const auto& [name, value] : values)
                                              named[to_python(name)] = to_python(value.text);
                                          // The key goes in by position and the values as
                                          // keywords, so translate must accept each value name as
                                          // a keyword argument.
                                          said = translate(to_python(key), **named);
                                          return QString();
                                      });
    return said;
}

} // namespace

BRACKWOOD_MODULE("pages.forge_profile_install_dialog")
{
    // The class belongs to pages.install; this module hands out the same object under a second
    // name, so type checks agree whichever module a plugin imports.
    module.constant("ForgeProfileInstallDialog", imported("pages.install", "ForgeProfileInstallDialog"));
    py::dict stages;
    // The stage is passed with its length because data() alone does not promise a terminating
    // null.
    for (const auto& [stage, text] : INSTALL_STAGES)
        stages[py::str(stage.data(), stage.size())] = py::str(text);
    module.constant("INSTALL_STAGES", stages);
}

BRACKWOOD_MODULE("pages.install_java_dialog")
{
    using Dialog = InstallJavaDialog;
    module.type<Dialog>("InstallJavaDialog")
        .init("(self, app, manifest=None, parent=None)",
              [](const GuiApp&, const std::optional<Json>& manifest, QWidget* parent) {
                  // A manifest of None becomes a default-built Json, so the dialog receives a Json
                  // in either case.
                  return new Dialog(current_app(), manifest.value_or(Json()), parent);
              })
        .field("app", &owning_app)
        .field("java_manager", [](const Dialog&) { return &current_app().game_manager().java(); })
        .field("requirement_label", &Dialog::requirement_label)
        .field("runtime_list", &Dialog::runtime_list)
        .field("component_dropdown", &Dialog::component_dropdown)
        .field("status_label", &Dialog::status_label)
        .field("install_button", &Dialog::install_button)
        .signal("runtime_installed", &Dialog::runtime_installed)
        .def("install_selected(self)", &Dialog::install_selected);
}

BRACKWOOD_MODULE("pages.loader_errors")
{
    module.constant("__doc__",
                    std::string("Presentation of structured loader errors shared by loader selection views."));
    module.def("format_unsupported_loader_version(error, translate)", &unsupported_loader_sentence);
}

BRACKWOOD_MODULE("pages.add_modded_version")
{
    using Dialog = AddModdedVersionDialog;
    module.type<Dialog>("AddModdedVersionDialog")
        .init("(self, app, parent=None)",
              [](const GuiApp&, QWidget* parent) { return new Dialog(current_app(), parent); })
        .field("app", &owning_app)
        .field("manifest_manager", [](const Dialog&) { return &current_app().game_manager().manifest(); })
        .field("loader_dropdown", &Dialog::loader_dropdown)
        .field("minecraft_type_dropdown", &Dialog::minecraft_type_dropdown)
        .field("minecraft_version_dropdown", &Dialog::minecraft_version_dropdown)
        .field("loader_version_dropdown", &Dialog::loader_version_dropdown)
        .field("status_label", &Dialog::status_label)
        .field("refresh_button", &Dialog::refresh_button)
        .field("cancel_button", &Dialog::cancel_button)
        .field("add_button", &Dialog::add_button)
        .signal("version_created", &Dialog::version_created)
        .def("load_versions(self)", &Dialog::load_versions)
        .def("install_selected_version(self)", &Dialog::install_selected_version);
}

} // namespace brackwood::python
