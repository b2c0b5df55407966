/*
 * Exposes the profile management page and its list items to Python, under "pages.manage_profiles"
 * and again under "pages.manage_profile". Many of the page's attributes are reached through its
 * parts: the profile list, the editor, and the version picker inside the editor. The plugin
 * operations add tabs, actions and profile subscribers; they convert the Python value here, hand
 * the page an empty function or null pointer when it is of the wrong kind, and return the page's
 * Undo.
 */
#include "pages/manage_profiles/manage_profile_page.hpp"

#include "manager/game/game_manager.hpp"
#include "manager/profiles/profile_manager.hpp"
#include "manager/widget/widget_manager.hpp"
#include "pages/manage_profiles/manage_profile_item.hpp"
#include "pages/manage_profiles/profile_editor.hpp"
#include "pages/manage_profiles/profile_list.hpp"
#include "pages/manage_profiles/profile_tabs.hpp"
#include "pages/manage_profiles/version_picker.hpp"
#include "pages/profile_icon_label.hpp"
#include "python/bindings/widget_fields.hpp"
#include "python/services.hpp"

#include <QSpinBox>

namespace brackwood::python {
namespace {

using Page = ManageProfilePage;

// The page makes the checks and words the refusals, so a value of the wrong kind reaches it as none at all.

template <class Function>
Function callable_or_empty(const Shared& callback)
{
    // The callable check and the conversion both use the Python object, so they run together
    // inside with_python. A lambda is converted to Function, while a value such as 5 gives a
    // default-constructed, empty Function instead of a conversion error.
    return with_python([&] {
        return PyCallable_Check(callback.get().ptr()) != 0 ? from_python<Function>(callback.get()) : Function();
    });
}

// Adds a plugin's scroll area as a named tab. The page takes the area first and adoption follows,
// so an exception from the page leaves the widget unadopted.
Page::Undo add_page(Page& page, const Name& name, const Shared& tab)
{
    // qobject_cast yields null both for a null object and for a widget that is not a QScrollArea,
    // so a plain QWidget reaches the page as null.
    auto* area = with_python([&] { return qobject_cast<QScrollArea*>(find_qt_object(tab.get())); });
    auto remove = page.add_page(name.text, area);
    // The dereference depends on page.add_page having left by an exception when area is null. That
    // makes the page's refusal a precondition of this line, not just a message to the user.
    adopt_qt_object(*area);
    return remove;
}

Page::Undo add_plugin_action(Page& page, const Name& text, const Shared& callback)
{
    return page.add_plugin_action(text.text, callable_or_empty<std::function<void()>>(callback));
}

Page::Undo subscribe_profile(Page& page, const Shared& callback)
{
    return page.subscribe_profile(callable_or_empty<Page::ProfileCallback>(callback));
}

// Binds a member of the editor as though it were a member of the page. Callers name just the
// ProfileEditor member, and the path through Page::editor is written once, here.
template <class Member>
auto editor_field(Member member)
{
    return part_field(&Page::editor, member);
}

// The getters run when Python reads the attribute, so profile_items and version_options show the
// state at that moment. profile_items is a dict newly built from the list's rows, and editing it
// leaves the list alone. The two version dropdowns sit two levels down, in editor->versions, which
// is why they have their own functions instead of editor_field. manifest_manager ignores the page
// and asks the current app.
void bind_fields(Class& page)
{
    page.field("app", &owning_app)
        .field("profile_manager", app_field(&App::profile_manager))
        .field("manifest_manager", [](const Page&) { return &current_app().game_manager().manifest(); })
        .field("widget_manager", app_field(&App::widget_manager))
        .field("selected_profile_id", &Page::selected_profile_id)
        .field("profile_items", [](const Page& self) { return as_dict(self.list_content->rows_in_order()); })
        .field("version_options", [](const Page& self) { return self.editor->versions->version_options; })
        .field("list_scroll", &Page::list_scroll)
        .field("list_content", &Page::list_content)
        .field("list_layout", part_field(&Page::list_content, &ProfileList::list_layout))
        .field("options_scroll", &Page::options_scroll)
        .field("options_content", &Page::options_content)
        .field("options_layout", layout_field(&Page::editor))
        .field("profile_tabs", &Page::profile_tabs)
        .field("empty_label", &Page::empty_label)
        .field("editor", &Page::editor)
        .field("profile_icon", editor_field(&ProfileEditor::profile_icon))
        .field("name_edit", editor_field(&ProfileEditor::name_edit))
        .field("replace_icon_btn", editor_field(&ProfileEditor::replace_icon_btn))
        .field("reset_icon_btn", editor_field(&ProfileEditor::reset_icon_btn))
        .field("version_dropdown", [](const Page& self) { return self.editor->versions->version_dropdown; })
        .field("type_dropdown", [](const Page& self) { return self.editor->versions->type_dropdown; })
        .field("game_dir_edit", editor_field(&ProfileEditor::game_dir_edit))
        .field("java_args_edit", editor_field(&ProfileEditor::java_args_edit))
        .field("icon_edit", editor_field(&ProfileEditor::icon_edit))
        .field("width_spin", editor_field(&ProfileEditor::width_spin))
        .field("height_spin", editor_field(&ProfileEditor::height_spin))
        .field("plugin_actions", editor_field(&ProfileEditor::plugin_actions));
}

} // namespace

BRACKWOOD_MODULE("pages.manage_profiles")
{
    // ItemButton is named as the second type argument so that the Python class is tied to its C++
    // base. The item is bound before the page whose profile_items hand such rows to Python.
    module.type<ManageProfileItem, ItemButton>("ManageProfileItem")
        .field("profile", &ManageProfileItem::profile)
        .signal("selected", &ManageProfileItem::selected);

    auto page = module.type<Page>("ManageProfilePage");
    bind_fields(page);
    page.constant("VERSION_CATEGORIES", as_tuple(VersionPicker::VERSION_CATEGORIES))
        .signal("selected_profile_changed", &Page::selected_profile_changed)
        .def("refresh_profiles(self)", &Page::refresh_profiles)
        .def("load_profiles(self)", &Page::load_profiles)
        .def("select_profile(self, profile)", &Page::select_profile)
        .def("save_profile(self)", &Page::save_profile)
        .def("duplicate_profile(self, profile=None)", &Page::duplicate_profile)
        .def("delete_profile(self, profile=None)", &Page::delete_profile)
        .def("import_mods(self)", &Page::import_mods)
        .def("open_profile_folder(self)", &Page::open_profile_folder)
        .def("open_add_modded_version_dialog(self)", &Page::open_add_modded_version_dialog)
        // Connected to the language's change, whose code it does not need.
        .def("load_profile_page_for_tabs(self, *args, **kwargs)",
             [](Page& self, const py::tuple&, const py::dict&) { self.profile_tabs->retranslate(); })
        .def("add_page(self, page_name, page)", &add_page)
        .def("remove_page(self, page_name)", [](Page& self, const Name& name) { return self.remove_page(name.text); })
        .def("add_plugin_action(self, text, callback)", &add_plugin_action)
        .def("subscribe_profile(self, callback)", &subscribe_profile);
    // The prefix extends the window's own "main_window", so a plugin sees the page's APIs as
    // nested below those of the window. The window's register_plugin_apis calls this method by
    // name.
    page.def("register_plugin_apis(self, plugin_manager)", plugin_apis_of("main_window.manage_profile_page"));
}

// Offers the same classes under a second module name. They are fetched from
// "pages.manage_profiles" instead of being bound again, so isinstance checks agree whichever
// module a plugin imports from.
BRACKWOOD_MODULE("pages.manage_profile")
{
    for (const auto* name : {"ManageProfilePage", "ManageProfileItem"})
        module.constant(name, imported("pages.manage_profiles", name));
}

} // namespace brackwood::python
