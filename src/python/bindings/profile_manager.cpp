/*
 * Binds ProfileManager, its records and its requests to Python as manager.profile, and creates the
 * patchable manager that the app uses. Requests to create or update a profile pass through
 * checked_request, which shows the player what is wrong with a field of the wrong kind where the
 * validation can name it. An id of None is answered with a message too, in refuse_absent_id.
 * Operations that change profiles or work with the file are wrapped in on_gui_thread, while
 * listing, lookup and validation are bound directly. The _UNSET marker is shared throughout and
 * tells a field that was left out from one set to None.
 */
#include "manager/profiles/profile_manager.hpp"

#include "manager/app.hpp"
#include "manager/profiles/presentation.hpp"
#include "manager/settings/settings_manager.hpp"
#include "manager/widget/widget_manager.hpp"
#include "python/bridge/module.hpp"
#include "python/managers.hpp"
#include "python/services.hpp"

namespace brackwood::python {
namespace {

class PatchableProfileManager final : public Patchable<ProfileManager> {
public:
    using Patchable::Patchable;

    // The number is the count of the method's parameters and has to follow its signature: reload
    // takes none, while update_profile_icon takes the id, the file path and the checker, which
    // makes 3.
    BRACKWOOD_PATCHABLE(create_profiles, 1)
    BRACKWOOD_PATCHABLE(load, 2)
    BRACKWOOD_PATCHABLE(save, 2)
    BRACKWOOD_PATCHABLE(reload, 0)
    BRACKWOOD_PATCHABLE(list_profiles, 0)
    BRACKWOOD_PATCHABLE(contains, 2)
    BRACKWOOD_PATCHABLE(get_profile, 1)
    BRACKWOOD_PATCHABLE(get_launch_profile, 1)
    BRACKWOOD_PATCHABLE(get_current_profile_id, 0)
    BRACKWOOD_PATCHABLE(create_profile, 1)
    BRACKWOOD_PATCHABLE(update_profile, 2)
    BRACKWOOD_PATCHABLE(remove_profile, 1)
    BRACKWOOD_PATCHABLE(duplicate_profile, 2)
    BRACKWOOD_PATCHABLE(set_current_profile, 1)
    BRACKWOOD_PATCHABLE(update_profile_icon, 3)
    BRACKWOOD_PATCHABLE(update_last_used_time, 2)
};

py::object unset()
{
    // The marker is found by name in the module, where bind_records puts it. Callers compare by
    // identity, so there must be just one instance.
    return imported("manager.profile", "_UNSET");
}

template <class Value>
void bind_clearable(Module& module)
{
    module.conversion<Clearable<Value>>(
        [](py::handle value) -> Clearable<Value> {
            // Three cases are kept apart: _UNSET is no change at all, None is a change that clears
            // the value, and anything else is the new value. Reading None as no change would leave
            // no way to clear a field.
            if (value.is(unset()))
                return {};
            return from_python<std::optional<Value>>(value);
        },
        [](const Clearable<Value>& change) { return change.given ? to_python(change.value) : unset(); });
}

/// What a plugin hands `update_profile_icon` to check the format. One that cannot be called supports no format: the
/// player is told that the image is not supported, rather than the call failing as a wrong argument.
struct IconFormatChecker {
    // Being a type of its own, it limits the lenient conversion to this one argument; a plain
    // FormatChecker converts as before.
    ProfileManager::FormatChecker check;
};

void bind_format_checker(Module& module)
{
    module.conversion<IconFormatChecker>(
        [](py::handle value) {
            // A value that cannot be called, None included, becomes an empty function, which
            // update_icon_of hands to the manager as it is.
            return IconFormatChecker{PyCallable_Check(value.ptr()) != 0
                                         ? from_python<ProfileManager::FormatChecker>(value)
                                         : ProfileManager::FormatChecker()};
        },
        [](const IconFormatChecker& checker) { return checker.check; });
}

bool update_icon_of(ProfileManager& self, std::optional<std::string> profile_id, const fs::path& filepath,
                    const IconFormatChecker& format_checker)
{
    return self.update_profile_icon(std::move(profile_id), filepath, format_checker.check);
}

/// A plugin's own launch profile may have no game folder, as None, and the game then starts in a temporary one. The
/// profile manager's always have one.
Members launch_profile_fields()
{
    auto fields = BRACKWOOD_FIELDS(LaunchProfile, display_name, name, profile_id, version_id, version_type, game_dir,
                                   java_args, resolution);
    // The search result is dereferenced at once, so "game_dir" has to stay in the field list
    // above.
    auto& game_dir = *std::ranges::find(fields.list, "game_dir", &Member::name);
    // An empty path and None stand for each other in both directions: None is stored as an empty
    // path by the setter below, and is read back as None here.
    game_dir.get = [](const void* record) -> py::object {
        const auto& folder = static_cast<const LaunchProfile*>(record)->game_dir;
        return folder.empty() ? py::none() : to_python(folder);
    };
    game_dir.set = [](void* record, py::handle value) {
        static_cast<LaunchProfile*>(record)->game_dir =
            from_python<std::optional<fs::path>>(value).value_or(fs::path());
    };
    game_dir.nullable = true;
    return fields;
}

void bind_records(Module& module)
{
    // Calling type with a name, no bases and an empty dict does what an empty class statement
    // would. There is no such statement in the module's source to supply __module__, so it is set
    // by hand.
    const auto unset_type = imported("builtins", "type")("_Profile_UnsetType", py::tuple(), py::dict());
    unset_type.attr("__module__") = "manager.profile";
    module.constant("_Profile_UnsetType", unset_type);
    // This has to be in the module before the first Clearable is converted, as unset() looks it up
    // there.
    module.constant("_UNSET", unset_type());
    module.tuple(BRACKWOOD_FIELDS(WindowSize, width, height));
    bind_clearable<fs::path>(module);
    bind_clearable<std::string>(module);
    bind_clearable<WindowSize>(module);

    module.record("ProfileSummary",
                  BRACKWOOD_FIELDS(ProfileSummary, display_name, id, name, version_id, version_type, icon, last_used));
    // Repeats the seven fields of ProfileSummary in the same order and adds four of its own. The
    // base lets a detail be used where a summary is expected.
    module.record("ProfileDetail",
                  BRACKWOOD_FIELDS(ProfileDetail, display_name, id, name, version_id, version_type, icon, last_used,
                                   game_dir, java_args, resolution, created),
                  {.base = &typeid(ProfileSummary)});
    module.record("LaunchProfile", launch_profile_fields());
    // The required fields are counted from the front, so a create request needs name and
    // version_id. An update request below needs none, since a field that is left out means no
    // change.
    module.record(
        "CreateProfileRequest",
        BRACKWOOD_FIELDS(CreateProfileRequest, name, version_id, version_type, game_dir, java_args, icon, resolution),
        {.required = 2});
    module.record(
        "UpdateProfileRequest",
        BRACKWOOD_FIELDS(UpdateProfileRequest, name, version_id, version_type, game_dir, java_args, icon, resolution),
        {.required = 0});
    module.constant("ValidationResult", imported("manager.validation", "ValidationResult"));
}

/// A side that is no whole number fails as one that is not positive does.
WindowSize lenient_size(const py::tuple& sides)
{
    // Only the sign matters, so each side becomes 1 or 0: (1280, 720) gives {1, 1} and ("1280",
    // 720) gives {0, 1}. The exact check keeps out bool, a subclass of int, so True does not pass
    // as 1. The result is fit for validation only and never for use as a real size.
    const auto side = [](const py::object& value) { return PyLong_CheckExact(value.ptr()) && value > py::int_(0); };
    return {side(sides[0]), side(sides[1])};
}

/// Either kind of request. Nothing checks the fields of a plugin's, and a value of the wrong kind is an error in the
/// result, never an exception.
ValidationResult validate(py::handle request)
{
    // Anything but a string comes out as absent, whether it is None, _UNSET or a number. The
    // checks below therefore need is_given to tell a missing value from a wrong one.
    const auto text = [&](const char* name) {
        const py::object value = request.attr(name);
        return py::isinstance<py::str>(value) ? std::make_optional(load_text(value)) : std::nullopt;
    };
    const auto is_given = [](py::handle value) { return !value.is_none() && !value.is(unset()); };
    const py::object game_dir = request.attr("game_dir");
    const py::object resolution = request.attr("resolution");
    // The length is asked only of a tuple, so None or a number does not raise here. A list such as
    // [1280, 720] is no pair and gets the error at the end.
    const bool is_pair = py::isinstance<py::tuple>(resolution) && py::len(resolution) == 2;

    // The game folder is left out of this call, as its kind is checked separately below.
    auto result = ProfileManager::validate_update(
        {.name = text("name"),
         .version_id = text("version_id"),
         .version_type = text("version_type"),
         .java_args = text("java_args"),
         .icon = text("icon"),
         .resolution = is_pair ? std::make_optional(lenient_size(resolution)) : std::nullopt});
    auto& errors = result.errors;
    // The optional is tested for presence and not for content, so an empty string passes, as None
    // does, while the number 5 is an error.
    if (is_given(game_dir) && !text("game_dir") && !py::isinstance(game_dir, imported("os", "PathLike"))) {
        // The new error goes ahead of one about the resolution, which keeps the errors in the
        // order of the fields. Without such an error the search gives the end, and this one is
        // appended.
        const auto before_resolution =
            std::ranges::find_if(errors, [](const auto& error) { return error.first == "resolution"; });
        errors.emplace(before_resolution, "game_dir", "Game directory is invalid.");
    }
    // A pair has already been judged by validate_update; this covers the values that were not
    // passed to it.
    if (is_given(resolution) && !is_pair)
        errors.emplace_back("resolution", "Resolution must contain width and height.");
    return result;
}

using Id = std::optional<std::string>;

/// A plugin may pass None for an id, which names no profile.
bool refuse_absent_id(ProfileManager& self)
{
    // Always false, so that operations with a yes or no answer can return it directly. The others
    // discard it and return an absent value.
    Q_EMIT self.app().widget_manager().signal.show_error_message("Profile ID None does not exist.");
    return false;
}

/// What the validation says of the fields that hold a value, or absent when it finds nothing wrong with them.
std::optional<std::string> refusal_of(py::handle request, const std::string& prefix)
{
    // The field names of the errors are read as attributes of the request, so each name used in an
    // error has to exist there.
    const auto is_given = [&](const std::string& field) {
        const py::object value = request.attr(field.c_str());
        return !value.is_none() && !value.is(unset());
    };
    std::vector<std::string> messages;
    // Errors about fields that were left out are dropped. With 5 as both game_dir and resolution
    // of an update and nothing else given, the prefix stands once, followed by the two messages on
    // a line each.
    for (const auto& [field, message] : validate(request).errors) {
        if (is_given(field))
            messages.push_back(message);
    }
    return messages.empty() ? std::nullopt : std::make_optional(prefix + join(messages, "\n"));
}

/// The request as the manager takes it, or absent when a field holds a value of the wrong kind. The player is then told
/// what the validation says of the fields that were given.
template <class Request>
std::optional<Request> checked_request(ProfileManager& self, const Shared& request, const std::string& prefix)
{
    // Filled inside with_python but shown after it, so the slots of the signal do not run within
    // that call.
    std::optional<std::string> refusal;
    auto checked = with_python([&]() -> std::optional<Request> {
        try {
            return from_python<Request>(request.get());
        } catch (const py::type_error&) {
            // A type error arrives in two forms: thrown by C++ code as py::type_error, or raised
            // in Python and carried by error_already_set, which the next handler takes. If the
            // validation has nothing to say about the given fields, the error is thrown on, so a
            // failure is not lost without a word.
            refusal = refusal_of(request.get(), prefix);
            if (!refusal)
                throw;
        } catch (const py::error_already_set& error) {
            // An error of another kind leaves the refusal empty and is therefore thrown on as
            // well.
            refusal = error.matches(PyExc_TypeError) ? refusal_of(request.get(), prefix) : std::nullopt;
            if (!refusal)
                throw;
        }
        return std::nullopt;
    });
    if (refusal)
        Q_EMIT self.app().widget_manager().signal.show_error_message(to_qt(*refusal));
    return checked;
}

std::optional<std::string> create_from(ProfileManager& self, const Shared& request)
{
    // A refused request gives None in Python, and the player has already been told why.
    const auto checked = checked_request<CreateProfileRequest>(self, request, "");
    return checked ? self.create_profile(*checked) : std::nullopt;
}

bool update_from(ProfileManager& self, const Id& profile_id, const Shared& changes)
{
    // The id is checked before the changes are converted, so with None as the id only that message
    // appears, even if a field is wrong too.
    if (!profile_id)
        return refuse_absent_id(self);
    const auto checked = checked_request<UpdateProfileRequest>(self, changes, "Unable to update profile: ");
    return checked && self.update_profile(*profile_id, *checked);
}

void bind_operations(Class& manager)
{
    manager.def("create_profiles(self, path=None)", on_gui_thread(&ProfileManager::create_profiles))
        .def("load(self, path=None, return_value=False)", on_gui_thread(&ProfileManager::load))
        .def("save(self, path=None, create_backup=True)", on_gui_thread(&ProfileManager::save))
        .def("reload(self)", on_gui_thread(&ProfileManager::reload))
        .def("list_profiles(self)", &ProfileManager::list_profiles)
        .def("contains(self, profile_id, show_error=False)",
             [](ProfileManager& self, const Id& profile_id, bool show_error) {
                 // With show_error off, an id of None is simply not contained and no message is
                 // shown. With it on, the message is shown and the answer is still false.
                 if (!profile_id)
                     return show_error && refuse_absent_id(self);
                 return self.contains(*profile_id, show_error);
             })
        .def("get_profile(self, profile_id)",
             [](ProfileManager& self, const Id& profile_id) {
                 // The comma shows the message first and then yields the absent value, which has
                 // the type that both branches need.
                 return profile_id ? self.get_profile(*profile_id) : (refuse_absent_id(self), std::nullopt);
             })
        .def("get_launch_profile(self, profile_id)",
             [](ProfileManager& self, const Id& profile_id) {
                 return profile_id ? self.get_launch_profile(*profile_id) : (refuse_absent_id(self), std::nullopt);
             })
        .def("get_current_profile_id(self)", &ProfileManager::get_current_profile_id)
        .def_static("validate(request)", &validate)
        .def_static("validate_update(request)", &validate)
        .def("create_profile(self, request)", on_gui_thread(&create_from))
        .def("update_profile(self, profile_id, changes)", on_gui_thread(&update_from))
        .def("remove_profile(self, profile_id)", on_gui_thread([](ProfileManager& self, const Id& profile_id) {
                 return profile_id ? self.remove_profile(*profile_id) : refuse_absent_id(self);
             }))
        .def("duplicate_profile(self, profile_id, new_name=None)",
             on_gui_thread([](ProfileManager& self, const Id& profile_id, const Id& new_name) {
                 return profile_id ? self.duplicate_profile(*profile_id, new_name)
                                   : (refuse_absent_id(self), std::nullopt);
             }))
        .def("set_current_profile(self, profile_id)", on_gui_thread(&ProfileManager::set_current_profile))
        .def("update_profile_icon(self, profile_id, filepath, format_checker=is_qt_supported_image)",
             on_gui_thread(&update_icon_of))
        .def("update_last_used_time(self, profile_id, time=None)",
             on_gui_thread(&ProfileManager::update_last_used_time))
        .def("register_plugin_apis(self, plugin_manager)", plugin_apis_of("profile_manager"));
}

} // namespace

std::shared_ptr<ProfileManager> make_profile_manager(App& app)
{
    return std::make_shared<PatchableProfileManager>(app);
}

BRACKWOOD_MODULE("manager.profile")
{
    // Records come first, as they put the marker and the conversions in place that the signatures
    // and operations below rely on.
    bind_records(module);
    bind_format_checker(module);
    module.tuple(BRACKWOOD_FIELDS(ProfileManager::LoadResult, success, document));
    module.constant("DEFAuLT_PROFILE_RELATIVE_PATH", fs::path(DEFAULT_PROFILE_RELATIVE_PATH));
    // The signature of update_profile_icon names this as its default checker, so it is put in the
    // module before the operations are bound.
    module.constant("is_qt_supported_image", imported("core_lib.qt.hack", "is_qt_supported_image"));
    module.def("sort_profile_summaries(profiles, sorting, current_profile_id=None)",
               [](std::vector<ProfileSummary> profiles, const std::optional<std::string>& sorting,
                  const std::optional<std::string>& current_profile_id) {
                   // The profiles were taken by value, so they can be moved into the sort, and the
                   // sorted list is returned as a new one.
                   return sort_profile_summaries(std::move(profiles), sorting.value_or(""), current_profile_id);
               });
    module.def("_profile_icon(value, icon_dir)", on_gui_thread(&profile_icon));

    auto manager = module.type<ProfileManager>("ProfileManager");
    // The two managers are given by address, so Python reaches the ones that the app itself uses.
    manager.field("app", &ProfileManager::app)
        .field("widget_manager", [](const ProfileManager& self) { return &self.app().widget_manager(); })
        .field("settings_manager", [](const ProfileManager& self) { return &self.app().settings_manager(); })
        .field("profiles", &ProfileManager::profiles)
        .property("default_profile_path", &ProfileManager::default_profile_path)
        .property("path", on_gui_thread(&ProfileManager::path))
        .property("is_loaded", &ProfileManager::is_loaded)
        .property("is_modified", on_gui_thread(&ProfileManager::is_modified))
        .signal("profile_load", &ProfileManager::profile_load)
        .signal("profiles_changed", &ProfileManager::profiles_changed)
        .signal("profile_created", &ProfileManager::profile_created)
        .signal("profile_updated", &ProfileManager::profile_updated)
        .signal("profile_removed", &ProfileManager::profile_removed)
        .signal("current_profile_changed", &ProfileManager::current_profile_changed)
        .signal("error_occurred", &ProfileManager::error_occurred)
        .signal("replace_relative_path", &ProfileManager::replace_relative_path);
    bind_operations(manager);
}

} // namespace brackwood::python
