/*
 * Exposes the launch page and the widgets of its profile picker to Python. The bindings live in
 * pages.launch, while pages.launch_profile only republishes four of those classes. Widget members
 * are bound as fields, and the managers are reached through the app when a field is read. Actions
 * are bound as methods and notifications as signals.
 */
#include "pages/launch/launch_page.hpp"

#include "manager/game/game_manager.hpp"
#include "manager/profiles/profile_manager.hpp"
#include "manager/widget/widget_manager.hpp"
#include "pages/gui_app.hpp"
#include "pages/launch/background_frame.hpp"
#include "pages/launch/process_log_window.hpp"
#include "pages/launch/profile_picker.hpp"
#include "pages/profile_icon_label.hpp"
#include "python/bindings/widget_fields.hpp"

#include <QBoxLayout>
#include <QScrollArea>

namespace brackwood::python {
namespace {

using Page = LaunchProfilePage;

// The button and the popup are constructed with the app that Python passes. The list item has no
// app in its Python signature, so its constructor takes current_app() instead.
void bind_picker(Module& module)
{
    // There is no member behind text_layout: it is derived from name_label through layout_field,
    // so moving that label to another layout could change what plugins find under this name.
    module.type<ProfileButton>("ProfileButton")
        .init("(self, app, parent=None)", construct<ProfileButton, App&, QWidget*>)
        .field("app", owning_app)
        .field("layout", &ProfileButton::layout)
        .field("text_layout", layout_field(&ProfileButton::name_label))
        .field("icon_label", &ProfileButton::icon_label)
        .field("name_label", &ProfileButton::name_label)
        .field("version_label", &ProfileButton::version_label)
        .field("arrow_label", &ProfileButton::arrow_label)
        .def("set_profile(self, profile)", &ProfileButton::set_profile)
        .def("set_popup_open(self, opened)", &ProfileButton::set_popup_open)
        .signal("clicked", &ProfileButton::clicked);
    module.type<ProfileListItem>("ProfileListItem")
        .init("(self, profile, parent=None)",
              [](ProfileSummary profile, QWidget* parent) {
                  // The summary arrives by value and is moved into the item, which avoids a second
                  // copy of the profile.
                  return new ProfileListItem(current_app(), std::move(profile), parent);
              })
        .field("profile", &ProfileListItem::profile)
        .field("icon_label", &ProfileListItem::icon_label)
        .def("set_icon(self, pixmap)", &ProfileListItem::set_icon)
        .signal("selected", &ProfileListItem::selected);
    // The popup has two layouts to keep apart: layout is that of the popup itself, and
    // content_layout goes with the content widget.
    module.type<ProfilePopup>("ProfilePopup")
        .init("(self, app, parent=None)", construct<ProfilePopup, App&, QWidget*>)
        .field("app", owning_app)
        .field("layout", &ProfilePopup::layout)
        .field("scroll_area", &ProfilePopup::scroll_area)
        .field("content", &ProfilePopup::content)
        .field("content_layout", &ProfilePopup::content_layout)
        .def("load_profiles(self, profiles)", &ProfilePopup::load_profiles)
        .def("clean_profiles(self)", &ProfilePopup::clean_profiles)
        .signal("profile_selected", &ProfilePopup::profile_selected)
        .signal("closed", &ProfilePopup::closed);
}

// No init is given for the page, unlike the other classes here, so this binding offers Python no
// constructor for it. Plugins work with a page that the C++ side has made.
void bind_page(Module& module)
{
    // The launch_manager field goes from the page's app to the game manager and on to its launch
    // part at each read. Nothing is cached in the binding, so the field follows whatever the app
    // currently returns.
    module.type<Page>("LaunchProfilePage")
        .field("app", owning_app)
        .field("widget_mgr", app_field(&App::widget_manager))
        .field("profile_manager", app_field(&App::profile_manager))
        .field("game_manager", app_field(&App::game_manager))
        .field("launch_manager", [](const Page& page) { return &page.app.game_manager().launch(); })
        .field("process_log_windows", &Page::process_log_windows)
        .field("layout", &Page::layout)
        .field("bottom_layout", &Page::bottom_layout)
        .field("status_label", &Page::status_label)
        .field("profile_button", &Page::profile_button)
        .field("profile_popup", &Page::profile_popup)
        .field("log_button", &Page::log_button)
        .field("profile_frame", &Page::profile_frame)
        .field("profile_overlay", &Page::profile_overlay)
        .field("header_label", &Page::header_label)
        .field("header_layout", &Page::header_layout)
        .field("launch_actions", &Page::launch_actions)
        .def("launch_profile(self)", &Page::launch_profile)
        .def("launch_finished(self, launch_profile, result)", &Page::launch_finished)
        .def("status_label_cleanup(self)", &Page::status_label_cleanup)
        .def("show_selected_profile_log(self)", &Page::show_selected_profile_log)
        .def("show_profile_launch_log_view(self, profile_id)", &Page::show_profile_launch_log_view)
        .def("load_profiles(self)", &Page::load_profiles)
        .def("toggle_profile_popup(self)", &Page::toggle_profile_popup)
        .def("select_profile(self, profile)", &Page::select_profile)
        .def("refresh_profile_button(self)", &Page::refresh_profile_button);
    // The dotted name places this class inside LaunchProfilePage, which is why it is bound after
    // the page.
    module.type<ProfileBackgroundFrame>("LaunchProfilePage.ProfileBackgroundFrame")
        .init("(self, image_path, parent=None)", construct<ProfileBackgroundFrame, fs::path, QWidget*>)
        .field("background", &ProfileBackgroundFrame::background)
        .def("set_background(self, path, default_path)", &ProfileBackgroundFrame::set_background);
}

} // namespace

// The picker is bound before the page, whose fields include a profile button and a profile popup.
BRACKWOOD_MODULE("pages.launch")
{
    bind_picker(module);
    bind_page(module);
}

BRACKWOOD_MODULE("pages.launch_profile")
{
    // These are the very class objects of pages.launch, so isinstance gives the same answer for
    // either import path. The background frame is not in the list, because it is reached through
    // LaunchProfilePage.
    for (const auto* name : {"LaunchProfilePage", "ProfileButton", "ProfileListItem", "ProfilePopup"})
        module.constant(name, imported("pages.launch", name));
}

} // namespace brackwood::python
