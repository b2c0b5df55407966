/*
 * Binds the functions that read, check, edit and save the profile document to Python as
 * core_lib.game.profile. Many are bound directly, and wrappers cover the cases where Python's
 * objects matter: create_in may start a document of its own, replace_in keeps the caller's dict in
 * place, and save_from turns an encoding error into a save error. Profile objects cross the border
 * attribute by attribute, through load_profile and dump_profile.
 */
#include "core_lib/game/profile.hpp"

#include "python/bridge/module.hpp"

namespace brackwood::python {
namespace {

using namespace profile_document;

// A string is kept as text and is not parsed, so a malformed time is not noticed here. A datetime,
// or an instance of a subclass, is converted, and anything else, None included, is a type error
// that names the key.
StoredTime load_time(py::handle value, const char* key)
{
    if (py::isinstance<py::str>(value))
        return load_text(value);
    if (!py::isinstance(value, imported("datetime", "datetime")))
        throw py::type_error(fmt::format("The \"{}\" key must be a datetime or a string.", key));
    return from_python<DateTime>(value);
}

std::string load_text_or_path(py::handle value)
{
    // A string is taken as it stands, while a path object is written with forward slashes: on
    // Windows a Path of icons\a.png gives icons/a.png.
    return py::isinstance<py::str>(value) ? load_text(value) : load_path(value).generic_string();
}

Profile load_profile(py::handle profile)
{
    // Only last_used may be None; created goes straight to load_time, which refuses it. Any object
    // with the nine attributes will do, as its class is not checked.
    const py::object last_used = profile.attr("last_used");
    return {.version_id = load_text(profile.attr("version_id")),
            .created = load_time(profile.attr("created"), "created"),
            .last_used = last_used.is_none() ? std::nullopt : std::make_optional(load_time(last_used, "last_used")),
            .name = load_text(profile.attr("name")),
            .icon = load_text_or_path(profile.attr("icon")),
            .game_dir = load_text_or_path(profile.attr("game_dir")),
            .java_args = load_text(profile.attr("java_args")),
            .resolution = load_document(profile.attr("resolution")),
            .type = load_text(profile.attr("type"))};
}

py::object dump_profile(const Profile& profile)
{
    // The values are passed by position, so their order here must follow the parameters of the
    // Python Profile. Two swapped strings would not raise an error.
    return imported("core_lib.game.profile", "Profile")(*py::tuple(
        to_python(std::tie(profile.version_id, profile.created, profile.last_used, profile.name, profile.icon,
                           profile.game_dir, profile.java_args, profile.resolution, profile.type))));
}

py::tuple create_in(const std::string& version_id, const std::string& version_type, const std::string& java_args,
                    py::handle game_dir, py::handle icon, const std::string& name, const Json& resolution,
                    py::handle profiles, int max_generate_retry)
{
    // Without profiles the new one goes into a fresh sample document; otherwise into the caller's
    // own object, which is also the one returned.
    const auto document = profiles.is_none() ? dump_document(get_profile_sample()) : to_python(profiles);
    // The document is converted to a mutable reference and not to a separate value, so that the
    // profile added by create_profile shows up in the document returned below.
    const auto id = create_profile(
        from_python<Json&>(document),
        {version_id, version_type, java_args, load_text_or_path(game_dir), load_text_or_path(icon), name, resolution},
        max_generate_retry);
    return py::make_tuple(document, id);
}

/// Written back as any other edit, the new values would land in the old dict instead of replacing it.
py::tuple replace_in(py::handle profiles, py::handle profile_id, py::handle profile_data, bool fix_wrong)
{
    // The update runs on a separate copy first, so when it throws, the caller's profiles are still
    // unchanged. Only then is profile_data itself stored, and profiles["profiles"][profile_id] is
    // the same object that was passed in.
    auto checked = load_document(profiles);
    update_profile(checked, load_text(profile_id), from_python<Json&>(profile_data), fix_wrong);
    profiles["profiles"][profile_id] = profile_data;
    return py::make_tuple(profiles, profile_id);
}

/// A text that UTF-8 cannot hold fails as the writing does, and not as a plugin's wrong argument.
void save_from(const Shared& profiles, const fs::path& profile_filepath, const SaveOptions& options)
{
    // Only the conversion takes place inside with_python; the file is written after it has
    // returned.
    const auto document = with_python([&] {
        try {
            return load_document(profiles.get());
        } catch (const py::error_already_set& error) {
            // Subclasses match as well, so a UnicodeEncodeError for a lone surrogate such as
            // U+D800 counts. Any other Python error goes on unchanged.
            if (!error.matches(PyExc_UnicodeError))
                throw;
            throw ProfileSaveException(fmt::format("Unable to create profile file: {}", error.what()));
        }
    });
    create_or_save_profile_file(document, profile_filepath, options);
}

void bind_file_functions(Module& module)
{
    module.options(BRACKWOOD_FIELDS(SaveOptions, profile_file_bak_filepath, overwrite, create_backup));
    module.def("get_profile_sample()", &get_profile_sample);
    module.def("read_profile_file(profile_filepath)", &read_profile_file);
    module.def("create_or_save_profile_file(profiles, profile_filepath, profile_file_bak_filepath=None, "
               "overwrite=True, create_backup=True)",
               &save_from);
    // The overload with a mutable Json is picked, as it is the one that can alter the data it is
    // given.
    module.def("is_profiles_valid(profiles, fix_wrong=False, ignore_invalid_profile=False)",
               qOverload<Json&, bool, bool>(&is_profiles_valid));
    module.def("is_profile_valid(profile_data, fix_wrong=False)", qOverload<Json&, bool>(&is_profile_valid));
    module.def("is_profile_exists(profiles, profile_id)", &is_profile_exists);
}

void bind_edits(Module& module)
{
    module.def("create_profile(version_id, version_type, java_args='', game_dir='', icon='', name='', "
               "resolution=None, profiles=None, max_generate_retry=10)",
               &create_in);
    module.def("add_profile(profiles, profile, max_generate_retry=10)",
               [](Json& profiles, const Json& profile, int max_generate_retry) {
                   // C++ does not fix which of the two arguments is evaluated first. The reference
                   // shows the document after the addition in either case, whereas a copy might be
                   // taken before it.
                   return std::pair(std::ref(profiles), add_profile(profiles, profile, max_generate_retry));
               });
    module.def("update_profile(profiles, profile_id, profile_data, fix_wrong=False)", &replace_in);
    module.def("duplicate_profile(profiles, profile_id, new_name=None, max_generate_retry=10)", &duplicate_profile);
    module.def("remove_profile(profiles, profile_id)", &remove_profile);
    module.def("set_current_profile_id(profiles, profile_id)", &set_current_profile_id);
    module.def("set_last_used_time(profiles, profile_id, time)", &set_last_used_time);
    module.def("set_last_used_time_to_current(profiles, profile_id)", &set_last_used_time_to_current);
}

} // namespace

BRACKWOOD_MODULE("core_lib.game.profile")
{
    module.add_logger();
    module.run_source();
    module.conversion<Profile>(load_profile, dump_profile);
    bind_file_functions(module);
    bind_edits(module);

    module.def("list_profiles(profiles)", &list_profiles);
    module.def("get_profile(profiles, profile_id)", &get_profile);
    module.def("get_current_profile_id(profiles)", &get_current_profile_id);
    // A second name for the same function object, taken from the module, so it has to come after
    // get_current_profile_id has been defined.
    module.constant("get_last_played_profile_id", py::object(module.object().attr("get_current_profile_id")));
    module.def("convert_profile_data_to_object(profiles, profile_id)",
               qOverload<const Json&, std::string_view>(&convert_profile_data_to_object));
    module.def("create_profile_data_from_object(p)", &create_profile_data_from_object);
}

} // namespace brackwood::python
