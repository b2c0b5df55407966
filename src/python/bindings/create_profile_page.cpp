/*
 * Exposes the profile creation page, its name dialog and the Forge installation dialog to Python
 * as `pages.create_profile` and `pages.install`. Part of the page's methods is generated: for each
 * row of `LOADER_LIST`, `bind_loader` defines one method that lists builds and one that creates a
 * profile, and the `loader_list` field later finds them on the page by the same computed names.
 * The module binds its classes and helpers first, then runs its Python source, and last hands the
 * making of version rows to a Python function.
 */
#include "pages/create_profile/create_profile_page.hpp"

#include "manager/game/game_manager.hpp"
#include "manager/widget/widget_manager.hpp"
#include "pages/create_profile/ask_profile_info_dialog.hpp"
#include "pages/create_profile/loader_list.hpp"
#include "pages/create_profile/version_rows.hpp"
#include "pages/install/selected_value.hpp"
#include "python/bindings/widget_fields.hpp"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>

namespace brackwood::python {
namespace {

using Page = CreateProfilePage;

// The vanilla row gives "vanilla" whatever its `loader_name` holds. The result becomes part of
// Python method names, so a loader's name has to be usable inside an identifier.
std::string name_of(const LoaderRow& loader)
{
    return std::string(loader.is_vanilla() ? "vanilla" : loader.loader_name);
}

// A `loader_name` of "forge" gives `load_forge_version_list`. `bind_loader` defines the method
// under this name and `loader_list` looks it up, so both have to get it from here.
std::string filler_name(const LoaderRow& loader)
{
    return fmt::format("load_{}_version_list", name_of(loader));
}

// The vanilla row gives `handle_vanilla_profile_create`. As with `filler_name`, the definition and
// the lookup share this one spelling.
std::string handler_name(const LoaderRow& loader)
{
    return fmt::format("handle_{}_profile_create", name_of(loader));
}

// Builds a new dictionary on each call, keyed by `loader.key` in the order of `LOADER_LIST`.
py::dict loader_list(py::handle page)
{
    py::dict rows;
    for (const auto& loader : LOADER_LIST) {
        // The two methods are looked up on the page object itself, so a method that a plugin has
        // replaced there is the one that the row carries. A name that was not bound raises
        // AttributeError and no table is returned.
        py::dict row(py::arg("icon") = to_python(current_app().icon_dir() / loader.icon),
                     py::arg("loadVersionMethod") = page.attr(filler_name(loader).c_str()),
                     py::arg("profileCreateHandler") = page.attr(handler_name(loader).c_str()));
        // The vanilla row has no `profilePrefix` key, so readers must test for the key before they
        // use it.
        if (!loader.is_vanilla())
            row["profilePrefix"] = loader.key;
        rows[loader.key] = row;
    }
    return rows;
}

// The signals object comes from a Python function of this same module, which is looked up when the
// field is read. The field therefore works only after that function has been defined.
py::object signals_of(Page& page)
{
    return imported("pages.create_profile", "_signals_of")(to_python(&page));
}

/// Creates a profile without the page's selections or its question.
auto profile_handler(const LoaderRow& loader)
{
    // The row is captured by value, so the handler does not depend on the loop variable of the
    // module that binds it. The parameters follow the order of the signature text in
    // `bind_loader`.
    return [loader](Page& page, const std::string& name, const std::string& version,
                    const std::optional<std::string>& build, bool switch_to_current,
                    const std::optional<fs::path>& profile_dir) {
        // Vanilla ignores `build` and takes the version type from the page's dropdown, since the
        // signature has no argument for it. For the other loaders a `build` of None is passed on
        // as an empty string.
        const NewProfile profile{.name = name, .game_dir = profile_dir, .switch_to_current = switch_to_current};
        if (loader.is_vanilla())
            page.creator().create_vanilla(profile, version, selected_value(page.version_type_dropdown));
        else
            page.creator().create_modded(profile, {std::string(loader.loader_name), version, build.value_or("")});
    };
}

void bind_fields(Class& type)
{
    // `content_layout` is the first item of the page's own layout. That item must exist when the
    // field is read, and it must be a layout, because Qt gives null for an item that holds a
    // widget. The layouts after it are each named through a widget of the page, so moving such a
    // widget to another layout can change what Python gets.
    type.field("app", &owning_app)
        .field("widget_mgr", app_field(&App::widget_manager))
        .field("game_mgr", app_field(&App::game_manager))
        .field("manifest_mgr", [](const Page&) { return &current_app().game_manager().manifest(); })
        .field("signals", &signals_of)
        .field("loader_list", &loader_list)
        .field("dialog", [](const Page& page) { return page.dialog.data(); })
        .field("_forge_install_dialog", [](Page& page) { return page.creator().forge_install_dialog(); })
        .field("version_type_label", &Page::version_type_label)
        .field("version_type_dropdown", &Page::version_type_dropdown)
        .field("mod_loader_icon_label", &Page::mod_loader_icon_label)
        .field("mod_loader_label", &Page::mod_loader_label)
        .field("mod_loader_dropdown", &Page::mod_loader_dropdown)
        .field("mod_loader_version_label", &Page::mod_loader_version_label)
        .field("mod_loader_version_list", &Page::mod_loader_version_list)
        .field("version_list_type_label", &Page::version_list_type_label)
        .field("version_list_label", &Page::version_list_label)
        .field("version_list", &Page::version_list)
        .field("create_profile_button", &Page::create_profile_button)
        .field("refresh_button", &Page::refresh_button)
        .field("install_java_button", &Page::install_java_button)
        .field("content_layout", [](const Page& page) { return page.layout()->itemAt(0)->layout(); })
        .field("main_layout", layout_field(&Page::version_list))
        .field("right_layout", layout_field(&Page::mod_loader_version_list))
        .field("mod_config_layout", layout_field(&Page::mod_loader_icon_label))
        .field("mod_config_fields_layout", layout_field(&Page::mod_loader_dropdown))
        .field("operate_layout", layout_field(&Page::create_profile_button));
}

/// A load takes only the network away from the GUI thread, so each is the same operation as its starter.
void bind_loads(Class& type)
{
    // The array's type is deduced from its elements, so the starters must all have the same member
    // function type. One with another signature would not compile here.
    const std::array loads{std::pair("load_type_list", &Page::start_load_type_list),
                           std::pair("load_version_list", &Page::start_load_version_list),
                           std::pair("load_mod_loader_list", &Page::start_load_mod_loader_list),
                           std::pair("load_mod_loader_version", &Page::start_load_mod_loader_version)};
    for (const auto& [name, load] : loads) {
        // Each pair yields two Python names for one member: "load_version_list" gives both
        // `load_version_list` and `start_load_version_list`.
        for (const auto* prefix : {"", "start_"})
            type.def(fmt::format("{}{}(self)", prefix, name).c_str(), load);
    }
}

void bind_loader(Class& type, const LoaderRow& loader)
{
    // The parameter names differ because Python callers may pass them by keyword, but their order
    // is the same, so one C++ handler serves both forms. For vanilla the build may be left out;
    // for the others it is required.
    const auto handler =
        fmt::format("{}(self, profile_name, {}, switch_to_current=False, *, profile_dir=None)", handler_name(loader),
                    loader.is_vanilla() ? "version, loader_version=None" : "minecraft_version, loader_version");
    type.def(handler.c_str(), profile_handler(loader))
        .def((filler_name(loader) + "(self)").c_str(), [loader](Page& page) { page.load_builds_of(loader); });
}

/// Plugins read a row's id from the row itself, so every row of the version lists is made by Python, even those that
/// were listed before the interpreter started.
void make_rows_of_display_class(const Module& module)
{
    // Both version lists of each page found below a top level window are gathered. If there is no
    // page yet, the list is empty and only the maker is set.
    QList<QListWidget*> lists;
    for (const auto* window : QApplication::topLevelWidgets()) {
        for (const auto* page : window->findChildren<Page*>())
            lists << page->version_list << page->mod_loader_version_list;
    }
    // `_make_version_row` is read once, here, and kept by the closure. Giving the module another
    // function of that name later does not change the maker. The closure is called from C++, which
    // is why the conversions and the call itself run inside `with_python`.
    set_version_row_maker(
        [make = Shared(module.object().attr("_make_version_row"))](QListWidget* list, int row, const QString& label,
                                                                   const QString& id) {
            with_python([&] { make.get()(to_python(list), row, to_python(label), to_python(id)); });
        },
        lists);
}

} // namespace

BRACKWOOD_MODULE("pages.install")
{
    using Dialog = ForgeProfileInstallDialog;
    // The `app` argument is part of the signature but is not used: the dialog is built with
    // `current_app()`.
    module.type<Dialog>("ForgeProfileInstallDialog")
        .init("(self, app, loader_name, minecraft_version, loader_version, profile_name=None, switch_to_current=False, "
              "parent=None, *, profile_dir=None)",
              [](const GuiApp&, const std::string& loader_name, const std::string& minecraft_version,
                 const std::string& loader_version, const std::optional<std::string>& profile_name,
                 bool switch_to_current, QWidget* parent, const std::optional<fs::path>& profile_dir) {
                  std::optional<NewProfile> profile;
                  // Without a name, `profile` stays empty and the directory and the switch are
                  // dropped. A call with `profile_name=None, switch_to_current=True` makes a
                  // dialog whose `switch_to_current` reads False.
                  if (profile_name)
                      profile = {
                          .name = *profile_name, .game_dir = profile_dir, .switch_to_current = switch_to_current};
                  return new Dialog(current_app(), {loader_name, minecraft_version, loader_version}, profile, parent);
              })
        .field("app", &owning_app)
        .field("loader_name", [](const Dialog& dialog) { return dialog.choice().loader_name; })
        .field("minecraft_version", [](const Dialog& dialog) { return dialog.choice().minecraft_version; })
        .field("loader_version", [](const Dialog& dialog) { return dialog.choice().loader_version; })
        // Without a profile's name, nothing of a profile is kept: the version alone is installed.
        .field("profile_name",
               [](const Dialog& dialog) {
                   // The name is wrapped in an optional so that a dialog without a profile gives
                   // None instead of an empty text.
                   return dialog.profile() ? std::optional(dialog.profile()->name) : std::nullopt;
               })
        .field("profile_dir",
               [](const Dialog& dialog) { return dialog.profile() ? dialog.profile()->game_dir : std::nullopt; })
        .field("switch_to_current",
               [](const Dialog& dialog) { return dialog.profile() && dialog.profile()->switch_to_current; })
        .field("is_running", &Dialog::is_running)
        .field("summary_label", &Dialog::summary_label)
        .field("status_label", &Dialog::status_label)
        .field("item_label", &Dialog::item_label)
        .field("progress_bar", &Dialog::progress_bar)
        .field("details_label", &Dialog::details_label)
        .field("details", &Dialog::details)
        .field("close_button", &Dialog::close_button)
        .def("start(self)", &Dialog::start)
        .signal("completed", &Dialog::completed)
        .signal("version_installed", &Dialog::version_installed);
}

BRACKWOOD_MODULE("pages.create_profile")
{
    auto type = module.type<Page>("CreateProfilePage");
    bind_fields(type);
    bind_loads(type);
    // Each row needs its two methods, because reading `loader_list` looks them up for the whole
    // table.
    for (const auto& loader : LOADER_LIST)
        bind_loader(type, loader);
    type.def("init_all(self)", &Page::init_all)
        .def("add_dropdown_items(self, target, items)", &Page::add_dropdown_items)
        .def("update_mod_loader_icon(self, loader_name)", &Page::update_mod_loader_icon)
        .def("create_profile(self, profile_prefix='Minecraft')", &Page::create_profile)
        .def("create_install_jvm_dialog(self)", &Page::create_install_jvm_dialog);

    // As in the installation dialog, `app` is accepted and ignored in favour of `current_app()`.
    module.type<AskProfileInfoDialog>("CreateProfilePage.AskProfileInfoDialog")
        .init("(self, app, title, default_profile_name, parent=None)",
              [](const GuiApp&, const QString& title, const QString& default_profile_name, QWidget* parent) {
                  return new AskProfileInfoDialog(current_app(), title, default_profile_name, parent);
              })
        .field("app", &owning_app)
        .field("profile_name_label", &AskProfileInfoDialog::profile_name_label)
        .field("profile_name_input", &AskProfileInfoDialog::profile_name_input)
        .field("use_profile_isolation", &AskProfileInfoDialog::use_profile_isolation);

    module.def("_add_version_row(page, target, id, stable)", &Page::add_version_row);
    // `selected_value` is called with both a combo box and a list, so the two lambdas fix the
    // widget type for each Python name.
    module.def("_selected_entry(dropdown)", [](const QComboBox& dropdown) { return selected_value(&dropdown); });
    module.def("_selected_row(target)", [](const QListWidget& list) { return selected_value(&list); });
    // The source runs after the bindings above, so that its code can use the bound classes and
    // helpers while it is being executed.
    module.run_source();
    // This must follow `run_source`: it reads `_make_version_row` from the module, and none of the
    // bindings above defines that name.
    make_rows_of_display_class(module);
}

} // namespace brackwood::python
