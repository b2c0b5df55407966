#include "support/fake_loaders.hpp"

#include "core_lib/common/digest.hpp"
#include "core_lib/game/maven.hpp"
#include "core_lib/game/mod/forge_like.hpp"
#include "core_lib/game/mod/quilt.hpp"
#include "core_lib/game/mod/rules.hpp"

namespace brackwood {
namespace {

constexpr const char* PROCESSOR = "org.example:processor:1.0";
constexpr const char* PROCESSOR_SUPPORT = "org.example:processor-support:1.0";
constexpr const char* BOOTSTRAP = "org.example:bootstrap:1.0";

std::string jar_of(const std::string& coordinate)
{
    return make_zip({{"name.txt", coordinate}});
}

std::string path_of(const std::string& coordinate)
{
    return parse_maven_coordinate(coordinate).repo_path();
}

Json library_record(const std::string& coordinate, const std::string& url, const std::string& content)
{
    const Json artifact{
        {"path", path_of(coordinate)}, {"url", url}, {"sha1", digest_of(content)}, {"size", content.size()}};
    return {{"name", coordinate}, {"downloads", {{"artifact", artifact}}}};
}

Json version_document(const std::string& id, const std::string& game_version)
{
    return {{"id", id}, {"inheritsFrom", game_version}, {"type", "release"}, {"mainClass", "FakeGame"}};
}

std::string repository_of(const InstallerRecipe& recipe)
{
    return recipe.loader == "forge" ? forge_like::FORGE_MAVEN_URL : forge_like::NEOFORGE_MAVEN_RELEASE_URL;
}

std::string version_id_of(const InstallerRecipe& recipe)
{
    return fmt::format("{}-{}", recipe.loader, recipe.build);
}

Json processor(const std::string& task, const std::string& clean, const std::string& output)
{
    return {{"jar", PROCESSOR},
            {"classpath", {PROCESSOR_SUPPORT}},
            {"args", {"--task", task, "--clean", clean, "--apply", "{BINPATCH}", "--output", output}}};
}

Json processors(const InstallerRecipe& recipe)
{
    auto patch = processor("patch", "{MC_EXTRA}", "{PATCHED}");
    patch["sides"] = {"client"};
    patch["outputs"]["{PATCHED}"] = "{PATCHED_SHA}";
    if (recipe.processor_fails)
        patch["args"].insert(patch["args"].end(), {"--exit", "1"});

    auto server = processor("server", "{MINECRAFT_JAR}", "{ROOT}/server.jar");
    server["sides"] = {"server"};
    return {processor("extra", "{MINECRAFT_JAR}", "{MC_EXTRA}"), patch, server};
}

} // namespace

void PrintTo(InstallerForm form, std::ostream* stream)
{
    constexpr std::array names{"Legacy", "Embedded", "Generated"};
    *stream << names.at(static_cast<std::size_t>(form));
}

FakeLoaders::FakeLoaders(StandIn& stand_in) : stand_in_(stand_in)
{
    list_id("forge", "1.1-1.3.2.1");
    list_id("neoforge", "20.2.3-beta");
}

Json FakeLoaders::publish_build(const LoaderBuildRecipe& recipe)
{
    const bool is_fabric = recipe.loader == "fabric";
    const std::string root = is_fabric ? fabric::FABRIC_META_VERSION_ENDPOINT_V2 : quilt::QUILT_META_VERSION_ENDPOINT;
    const std::string repository = is_fabric ? fabric::FABRIC_MAVEN_URL : quilt::QUILT_MAVEN_URL;
    const auto coordinate = fmt::format("{}:{}", MOD_LOADER_RULES.at(recipe.loader).maven, recipe.build);
    serve_library(repository, coordinate, jar_of(coordinate));

    auto document = version_document(fmt::format("{}-loader-{}-{}", recipe.loader, recipe.build, recipe.game_version),
                                     recipe.game_version);
    document["arguments"]["game"] = Json::array({"--loader", recipe.loader});
    document["arguments"]["jvm"] = {"-DFabricMcEmu= net.minecraft.client.main.Main "};
    document["libraries"].push_back({{"name", coordinate}, {"url", repository}});
    if (recipe.edit)
        recipe.edit(document);

    Json build{{"maven", coordinate}, {"version", recipe.build}};
    if (is_fabric)
        build["stable"] = recipe.stable;

    const auto builds = fmt::format("{}/loader/{}", root, recipe.game_version);
    if (!lists_.contains(builds))
        lists_[root]["game"].push_back({{"version", recipe.game_version}, {"stable", recipe.stable}});
    lists_[builds].push_back({{"loader", build}});
    stand_in_.serve_json(root, lists_[root]);
    stand_in_.serve_json(builds, lists_[builds]);
    stand_in_.serve_json(fmt::format("{}/{}/profile/json", builds, recipe.build), document);
    return document;
}

PublishedInstaller FakeLoaders::publish_installer(const InstallerRecipe& recipe)
{
    const bool legacy = recipe.form == InstallerForm::Legacy;
    const auto coordinate = fmt::format("{}:{}", MOD_LOADER_RULES.at(recipe.loader).maven, recipe.build);
    auto parts = legacy ? legacy_parts(recipe, coordinate) : modern_parts(recipe, coordinate);
    if (recipe.edit)
        recipe.edit(parts);

    if (legacy)
        parts.profile["versionInfo"] = parts.version;
    else
        parts.members["version.json"] = dump_json(parts.version);
    parts.members["install_profile.json"] = dump_json(parts.profile);

    const auto url = repository_of(recipe) + path_of(coordinate + ":installer");
    const auto jar = make_zip({parts.members.begin(), parts.members.end()});
    stand_in_.serve(url, jar);
    stand_in_.serve(url + ".sha1", digest_of(jar));
    list_id(recipe.loader, recipe.build);
    return {.url = url,
            .version_id = version_id_of(recipe),
            .loader_library = path_of(recipe.form == InstallerForm::Generated ? coordinate + ":client" : coordinate)};
}

void FakeLoaders::list_id(const std::string& loader, const std::string& id)
{
    const std::string url = loader == "forge" ? forge_like::FORGE_METADATA_URL : forge_like::NEOFORGE_METADATA_URL;
    auto& ids = lists_[url];
    if (!is_one_of(id, texts_of(ids)))
        ids.push_back(id);
    stand_in_.serve(url, fmt::format("<?xml version=\"1.0\"?><metadata><version>{0}</version><versioning>"
                                     "<latest>{0}</latest><versions><version>{1}</version></versions>"
                                     "</versioning></metadata>",
                                     id, join(texts_of(ids), "</version>\n<version>")));
}

Json FakeLoaders::serve_library(const std::string& repository, const std::string& coordinate,
                                const std::string& content)
{
    const auto url = repository + path_of(coordinate);
    stand_in_.serve(url, content);
    return library_record(coordinate, url, content);
}

InstallerParts FakeLoaders::legacy_parts(const InstallerRecipe& recipe, const std::string& coordinate)
{
    const auto repository = repository_of(recipe);
    const std::string wrapper = "org.example:wrapper:1.0";
    const auto bootstrap = jar_of(BOOTSTRAP);
    serve_library(repository, BOOTSTRAP, bootstrap);
    serve_library(MOJANG_LIBRARIES_ENDPOINT, wrapper, jar_of(wrapper));

    InstallerParts parts{.version = version_document(version_id_of(recipe), recipe.game_version)};
    parts.members["universal.jar"] = jar_of(coordinate);
    parts.profile["install"] = {
        {"path", coordinate}, {"filePath", "universal.jar"}, {"minecraft", recipe.game_version}};
    parts.version["minecraftArguments"] =
        "--username ${auth_player_name} --gameDir ${game_directory} --loader " + recipe.loader;
    auto& libraries = parts.version["libraries"];
    libraries.push_back({{"name", coordinate}, {"url", repository}});
    libraries.push_back({{"name", wrapper}, {"serverreq", true}});
    libraries.push_back({{"name", BOOTSTRAP},
                         {"url", repository},
                         {"checksums", Json::array({digest_of("packed"), digest_of(bootstrap)})}});
    return parts;
}

InstallerParts FakeLoaders::modern_parts(const InstallerRecipe& recipe, const std::string& coordinate)
{
    const auto repository = repository_of(recipe);
    const auto client = coordinate + ":client";
    const auto patched = jar_of(client);
    const auto bootstrap = serve_library(repository, BOOTSTRAP, jar_of(BOOTSTRAP));

    InstallerParts parts{.profile = {{"spec", 1}, {"json", "/version.json"}, {"minecraft", recipe.game_version}},
                         .version = version_document(version_id_of(recipe), recipe.game_version),
                         .members = {{"data/client.lzma", patched}}};
    auto& data = parts.profile["data"];
    data["BINPATCH"] = {{"client", "/data/client.lzma"}, {"server", "/data/server.lzma"}};
    data["MC_EXTRA"]["client"] = fmt::format("[net.minecraft:client:{}:extra@zip]", recipe.game_version);
    data["PATCHED"]["client"] = fmt::format("[{}]", client);
    data["PATCHED_SHA"]["client"] = fmt::format("'{}'", digest_of(patched));
    parts.profile["processors"] = processors(recipe);
    parts.profile["libraries"] = {serve_library(repository, PROCESSOR, read_file(test_jar("FakeProcessor"))),
                                  serve_library(repository, PROCESSOR_SUPPORT, jar_of(PROCESSOR_SUPPORT)), bootstrap};

    auto own = library_record(client, "", patched);
    if (recipe.form == InstallerForm::Embedded) {
        const auto& jar = parts.members["maven/" + path_of(coordinate)] = jar_of(coordinate);
        own = library_record(coordinate, "", jar);
    }
    parts.version["libraries"] = {own, bootstrap};
    parts.version["arguments"]["game"] = Json::array({"--loader", recipe.loader});
    return parts;
}

} // namespace brackwood
