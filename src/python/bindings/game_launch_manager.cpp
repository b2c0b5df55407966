/*
 * Binds the launch manager, its result record and its finish signal to Python, and creates the
 * manager in a form whose methods plugins can replace. Two values get special treatment on the way
 * from Python: the extra launch arguments are checked strictly and refused if their shape is
 * wrong, while the user's JVM arguments may be a list or a single text. The other managers that a
 * launch relies on are exposed as fields, so a plugin can reach them from this one.
 */
#include "manager/accounts/account_manager.hpp"
#include "manager/profiles/profile_manager.hpp"
#include "manager/settings/settings_manager.hpp"
#include "python/bindings/game_manager.hpp"

namespace brackwood::python {
namespace {

class PatchableLaunchManager final : public Patchable<LaunchManager> {
public:
    using Patchable::Patchable;

    BRACKWOOD_PATCHABLE(start_launch_task, 1)
    BRACKWOOD_PATCHABLE(launch, 1)
    BRACKWOOD_PATCHABLE(generate_command, 3)
    BRACKWOOD_PATCHABLE(extra_arguments, 2)
    BRACKWOOD_PATCHABLE_CONST(is_profile_running, 1)
    BRACKWOOD_PATCHABLE(profile_failed, 1)
    BRACKWOOD_PATCHABLE(profile_finished, 2)
};

/// Nothing is converted or dropped: the game would start with arguments that the plugin did not mean.
ExtraArguments load_extra_arguments(py::handle value)
{
    // Exactly the two keys are allowed. `{"jvm": []}` fails for its length, and so does a
    // dictionary with a third key, so a misspelt key is reported instead of being ignored.
    if (!py::isinstance<py::dict>(value) || py::len(value) != 2 || !value.contains("jvm") || !value.contains("game"))
        throw TypeError(R"(Launch extra arguments must be a dictionary with "jvm" and "game" keys.)");
    const auto words = [&](const char* key) {
        const py::object list = value[key];
        const auto is_text = [](py::handle word) { return py::isinstance<py::str>(word); };
        // Only a real list passes, so a tuple or a single text is refused, and so is a list with a
        // number in it. An empty list passes, since there is no word in it to fail the test.
        if (!py::isinstance<py::list>(list) || !std::all_of(list.begin(), list.end(), is_text))
            throw TypeError("Launch extra arguments must be lists of strings.");
        return from_python<Words>(list);
    };
    return {.jvm = words("jvm"), .game = words("game")};
}

// Gives the same two keys that `load_extra_arguments` demands, so a plugin can change the result
// of the built-in method and hand it back.
py::dict dump_extra_arguments(const ExtraArguments& extras)
{
    return py::dict(py::arg("jvm") = to_python(extras.jvm), py::arg("game") = to_python(extras.game));
}

void bind_launch_result(Module& module)
{
    // No field is required, so Python can create an empty result and fill it in step by step,
    // which is also why the record is not frozen. `access_token` is listed as secret; another
    // field that holds a credential belongs in that list too.
    module
        .record("LaunchResult",
                BRACKWOOD_FIELDS(LaunchResult, process, error_message, warnings, fail_callback, success_callback,
                                 access_token),
                {.required = 0, .frozen = false, .secret = {"access_token"}})
        .property("success", &LaunchResult::success)
        .def("fail(self, message)", &LaunchResult::fail)
        .def("add_warning(self, message)", &LaunchResult::add_warning);
}

/// `user_jvm_args` may also be one text, as a profile has it.
Members command_fields()
{
    // `user_jvm_args` must stay the last field, because the next step changes the setter of
    // whichever field is at the back. The order here is free to differ from the signature, as
    // these arguments are passed by keyword.
    auto fields = BRACKWOOD_FIELDS(CommandParts, arg_maps, main_class, java_path, full_args, features,
                                   strict_placeholders, user_jvm_args);
    // The old setter is copied into the closure before it is replaced, so the new one wraps it
    // instead of calling itself. The text "-Xmx2G -Xms1G" is split into two words and then stored
    // as if Python had passed a list; any other value goes through unchanged.
    fields.list.back().set = [set = fields.list.back().set](void* parts, py::handle value) {
        set(parts, py::isinstance<py::str>(value) ? to_python(split_shell_words(load_text(value))) : value);
    };
    return fields;
}

} // namespace

std::unique_ptr<LaunchManager> make_launch_manager(App& app, ManifestManager& manifests, JavaManager& java,
                                                   GameFileManager& game_files)
{
    return std::make_unique<PatchableLaunchManager>(app, manifests, java, game_files);
}

void bind_launch_manager(Module& module)
{
    using Manager = LaunchManager;

    // The result, the extra arguments and the command's options are registered ahead of the
    // manager, whose methods take or return them.
    bind_launch_result(module);
    module.conversion<ExtraArguments>(load_extra_arguments, dump_extra_arguments);
    module.options(command_fields());

    // `launching_profiles` and `launched_profiles` have no setter: Python can read which profiles
    // are running but cannot assign the fields.
    bind_game_class<Manager>(module, "LaunchManager")
        .field("manifest_mgr", neighbour<Manager>(&GameManager::manifest))
        .field("settings_mgr", neighbour<Manager>(&App::settings_manager))
        .field("java_mgr", neighbour<Manager>(&GameManager::java))
        .field("game_file_mgr", neighbour<Manager>(&GameManager::game_file))
        .field("account_mgr", neighbour<Manager>(&App::account_manager))
        .field("profile_mgr", neighbour<Manager>(&App::profile_manager))
        .field("launching_profiles", [](const Manager& manager) { return manager.running_profiles().launching(); })
        .field("launched_profiles", [](const Manager& manager) { return manager.running_profiles().launched(); })
        .field("signal", &Manager::signal)
        .def("start_launch_task(self, profile)", &Manager::start_launch_task)
        .def("launch(self, profile)", &Manager::launch)
        .def("generate_command(self, profile, version_manifest, *, arg_maps, main_class, java_path, full_args, "
             "features=None, user_jvm_args=None, strict_placeholders=False)",
             &Manager::generate_command)
        .def("extra_arguments(self, profile, version_manifest)", &Manager::extra_arguments)
        .def("is_profile_running(self, profile_id)", &Manager::is_profile_running)
        .def("profile_failed(self, profile_id)", &Manager::profile_failed)
        .def("profile_finished(self, profile_id, exit_code)", &Manager::profile_finished);
    module.type<LaunchSignal>("LaunchManager.LaunchSignal").signal("finished", &LaunchSignal::finished);
}

} // namespace brackwood::python
