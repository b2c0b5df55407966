#include "core_lib/game/argument.hpp"

#include "core_lib/common/text.hpp"
#include "core_lib/game/dotted_version.hpp"
#include "python/bindings/this_machine.hpp"
#include "python/bridge/module.hpp"

namespace brackwood::python {

namespace {

/// The constructor's parameters, which differ from the attributes in one name and in taking a dict of properties.
struct MappingsParameters : ArgumentMappings {};

/// Each attribute takes whatever has a text form, such as a path, a number or a UUID.
class TextAttributes {
public:
    explicit TextAttributes(Class type) : type_(std::move(type)) {}

    template <class Value>
    void add(const char* name, Value ArgumentMappings::*field, const char* parameter = nullptr)
    {
        const auto assign = [field](ArgumentMappings& mappings, const Json& value) {
            mappings.*field = value.is_null() ? Value() : display_text(value);
        };
        type_.field(name, field, assign);
        add_parameter(parameter ? parameter : name, field, assign);
    }

    template <class Value, class Assign>
    void add_parameter(const char* name, Value ArgumentMappings::*field, Assign assign)
    {
        auto& parameter = parameters.emplace_back(named_field<MappingsParameters>(name, field));
        parameter.set = [assign](void* record, py::handle value) {
            assign(*static_cast<MappingsParameters*>(record), load_document(value));
        };
    }

    std::vector<Member> parameters;

private:
    Class type_;
};

std::vector<Member> define_attributes(Class type)
{
    using Mappings = ArgumentMappings;
    TextAttributes texts(type);
    for (const auto& [name, field] : {std::pair{"player_name", &Mappings::player_name},
                                      {"version_name", &Mappings::version_name},
                                      {"auth_uuid", &Mappings::auth_uuid},
                                      {"auth_access_token", &Mappings::auth_access_token}})
        texts.add(name, field);
    for (const auto& [name, field] : {std::pair{"game_directory", &Mappings::game_directory},
                                      {"assets_root", &Mappings::assets_root},
                                      {"assets_index_name", &Mappings::assets_index_name},
                                      {"clientid", &Mappings::clientid},
                                      {"auth_xuid", &Mappings::auth_xuid},
                                      {"user_type", &Mappings::user_type},
                                      {"version_type", &Mappings::version_type},
                                      {"natives_directory", &Mappings::natives_directory},
                                      {"launcher_name", &Mappings::launcher_name},
                                      {"launcher_version", &Mappings::launcher_version},
                                      {"classpath", &Mappings::classpath},
                                      {"classpath_separator", &Mappings::classpath_separator},
                                      {"library_directory", &Mappings::library_directory},
                                      {"client_jar_name", &Mappings::client_jar_name}})
        texts.add(name, field);
    texts.add("game_assets", &Mappings::game_assets, "legacy_assets_root");

    // A text that a plugin sets later is its own JSON. A dict, whose text form Python would write, becomes JSON too.
    type.field("user_properties", &Mappings::user_properties, [](Mappings& mappings, py::handle value) {
        const auto given = load_document(value);
        mappings.user_properties = given.is_string() ? given.get<std::string>() : user_properties_text(given);
    });
    texts.add_parameter("user_properties", &Mappings::user_properties, [](Mappings& mappings, const Json& value) {
        mappings.user_properties = user_properties_text(value);
    });
    type.writable_field("resolution", &Mappings::resolution);
    texts.parameters.push_back(named_field<MappingsParameters>("resolution", &Mappings::resolution));
    return texts.parameters;
}

void define_placeholders(Module& module)
{
    module.constant("PLACEHOLDER_PATTERN", imported("re", "compile")(PLACEHOLDER_PATTERN));
    module.def("replace_placeholders(argument, placeholders, *, strict=False)", &replace_placeholders);
    module.def("generate_feature_placeholders(maps)", &generate_feature_placeholders);

    auto type = module.type<ArgumentMappings>("ArgumentMappings");
    module.options(Fields<MappingsParameters>(define_attributes(type)));
    type.init("(self, player_name='Player', version_name='unknown', game_directory=None, assets_root=None, "
              "legacy_assets_root=None, assets_index_name=None, auth_uuid='00000001-0002-0003-0004-000000000005', "
              "auth_access_token='', clientid=None, auth_xuid=None, user_type=None, user_properties=None, "
              "version_type=None, natives_directory=None, launcher_name=None, launcher_version=None, classpath=None, "
              "classpath_separator=None, library_directory=None, resolution=None, client_jar_name=None)",
              [](const MappingsParameters& parameters) -> ArgumentMappings { return parameters; });
    type.def("generate_placeholders(self)", &ArgumentMappings::generate_placeholders);

    // Every value reads back as the plugin gave it, though the launcher keeps its text form. The user properties read
    // back as the JSON that the game is given.
    py::dict renamed;
    renamed["legacy_assets_root"] = "game_assets";
    imported("_brackwood.objects", "keep_given_values")(type.type(), renamed, py::make_tuple("user_properties"));
}

void define_features(Module& module)
{
    module.def("validate_resolution(values)", &validate_resolution);

    auto fields = BRACKWOOD_FIELDS(FeatureSpec, required_placeholders, validate);
    fields.list.front().get = [](const void* spec) {
        return as_tuple(static_cast<const FeatureSpec*>(spec)->required_placeholders);
    };
    module.record("FeatureSpec", fields, {.required = 0});

    // Taken through Python's function, the one check among them is that very object.
    auto specs = FEATURE_SPECS;
    for (auto& [name, spec] : specs) {
        if (spec.validate)
            spec.validate = from_python<decltype(spec.validate)>(module.object().attr("validate_resolution"));
    }
    module.constant("FEATURE_SPECS", as_dict(specs));
}

using GivenFeatures = std::optional<std::map<std::string, Json>>;

/// Where features are checked, 1 does not pass for True.
FeatureMap checked_features(const GivenFeatures& given)
{
    FeatureMap features;
    if (!given)
        return features;
    for (const auto& [name, value] : *given) {
        if (!value.is_boolean())
            throw ArgumentValueError(fmt::format("Feature {} must be a boolean.", name));
        features.emplace(name, is_truthy(value));
    }
    return features;
}

Words launch_command(const ArgumentMappings& arg_maps, const std::string& main_class, const fs::path& java_path,
                     const Json& full_args, const GivenFeatures& features,
                     const std::optional<std::variant<std::string, Words>>& user_jvm_args, CommandOptions options)
{
    options.features = checked_features(features);
    if (user_jvm_args) {
        const auto* text = std::get_if<std::string>(&*user_jvm_args);
        options.user_jvm_args = text ? split_shell_words(*text) : std::get<Words>(*user_jvm_args);
    }
    return generate_launch_command(arg_maps, main_class, java_path.string(), full_args, options);
}

/// Two new lists. Entries that come from a list stay the plugin's own objects.
py::tuple game_and_jvm_args(const py::object& arguments)
{
    const Json document = load_document(arguments);
    const auto side = [&](const char* key, const Json& entries) {
        return member(document, key).is_array() ? py::list(py::iter(arguments[key])) : as_list(entries);
    };
    const auto [game, jvm] = find_game_and_jvm_args(document);
    return py::make_tuple(side("game", game), side("jvm", jvm));
}

void define_command(Module& module)
{
    module.options(BRACKWOOD_FIELDS(ArgumentOptions, features, extra_placeholders, strict_placeholders));
    module.options(BRACKWOOD_FIELDS(CommandOptions, strict_placeholders, extra_jvm_args, extra_game_args));

    module.def("find_game_and_jvm_args(arguments)", &game_and_jvm_args);
    module.def("convert_argument_to_multiple_string(argument)", &convert_argument_to_multiple_string);
    module.def("parse_and_generate_arguments(arguments, mappings, features=None, *, extra_placeholders=None, "
               "strict_placeholders=False)",
               on_this_machine(&parse_and_generate_arguments));
    module.def("generate_enabled_feature_arguments(arguments, arg_maps, features=None, feature_placeholders=None, "
               "strict_placeholders=False)",
               [](const Json& arguments, const ArgumentMappings& arg_maps, const GivenFeatures& features,
                  const Json& placeholders, bool strict) {
                   return generate_enabled_feature_arguments(arguments, arg_maps,
                                                             {checked_features(features), placeholders, strict});
               });
    module.def("append_missing_necessary_jvm_arguments(arguments, arg_maps)", &append_missing_necessary_jvm_arguments);
    module.def("generate_launch_command(arg_maps, main_class, java_path, full_args, features=None, user_jvm_args=None, "
               "strict_placeholders=False, *, extra_jvm_args=None, extra_game_args=None)",
               &launch_command);
}

} // namespace

BRACKWOOD_MODULE("core_lib.game.argument")
{
    module.add_logger();
    define_placeholders(module);
    define_features(module);
    define_command(module);

    using Features = const std::optional<FeatureMap>&;
    module.def("compare_versions(left, right)", &compare_versions);
    module.def("is_argument_allowed(argument, allow_features=None)", [](const Json& argument, Features features) {
        return is_argument_allowed(argument, features.value_or(FeatureMap()));
    });
    module.def("find_match_feature_argument(arguments, feature)", [](const Json& arguments, Features features) {
        return find_match_feature_argument(arguments, features.value_or(FeatureMap()));
    });
    module.def("is_a_argument(arg, startswith='--')", &is_a_argument);
    module.def("generate_argument_details(arguments, startswith='--')", &generate_argument_details);
    module.def("is_same_argument(item, another)", &is_same_argument);
}

} // namespace brackwood::python
