/*
 * Builds small game versions and serves their files through a `StandIn`. `VersionBuilder` serves a
 * file while it writes the reference into the version's document, with the hash and size taken
 * from the same bytes, and records it in the `PublishedVersion` that the caller gets. The document
 * itself is served last, since its hash covers all the references in it. `FakeVendor` then lists
 * it in the root manifest, which it keeps as its state and serves again after each publication.
 */
#include "support/fake_vendor.hpp"

#include "core_lib/game/version_info.hpp"

namespace brackwood {

namespace {

constexpr const char* LEGACY_ARGUMENTS =
    "--username ${auth_player_name} --session ${auth_session} --version ${version_name} --gameDir ${game_directory} "
    "--assetsDir ${game_assets} --userProperties ${user_properties}";

constexpr const char* MIDDLE_ARGUMENTS = R"({
    "game": ["--username", "${auth_player_name}", "--version", "${version_name}", "--gameDir", "${game_directory}",
             "--assetsDir", "${assets_root}", "--assetIndex", "${assets_index_name}", "--uuid", "${auth_uuid}",
             "--accessToken", "${auth_access_token}", "--userType", "${user_type}", "--versionType", "${version_type}",
             {"rules": [{"action": "allow", "features": {"is_demo_user": true}}], "value": "--demo"},
             {"rules": [{"action": "allow", "features": {"has_custom_resolution": true}}],
              "value": ["--width", "${resolution_width}", "--height", "${resolution_height}"]}],
    "jvm": [{"rules": [{"action": "allow", "os": {"name": "osx"}}], "value": ["-XstartOnFirstThread"]},
            "-Djava.library.path=${natives_directory}", "-Dminecraft.launcher.brand=${launcher_name}",
            "-Dminecraft.launcher.version=${launcher_version}", "-cp", "${classpath}"]
})";

constexpr const char* DEFAULT_USER_JVM = R"([
    {"value": ["-Xmx256M"]},
    {"rules": [{"action": "allow", "os": {"name": "windows", "versionRange": {"min": "10.0.17134"}}}],
     "value": "-XX:+UseZGC"}
])";

Json only_on(std::string_view system)
{
    return Json::array({{{"action", "allow"}, {"os", {{"name", system}}}}});
}

Json reference_to(const PublishedFile& file)
{
    return {{"url", file.url}, {"sha1", digest_of(file.content)}, {"size", file.content.size()}};
}

PublishedFile library_file(std::string_view coordinate, std::string content)
{
    const auto path = parse_maven_coordinate(coordinate).repo_path();
    return {MOJANG_LIBRARIES_ENDPOINT + path, "libraries/" + path, std::move(content)};
}

Json serve_artifact(StandIn& stand_in, const PublishedFile& file)
{
    stand_in.serve(file.url, file.content);
    Json artifact = reference_to(file);
    // A `path` in the document is relative to the libraries folder, so the ten characters of the
    // prefix go. `library_file` has to have put them there.
    artifact["path"] = file.path.substr(std::string_view("libraries/").size());
    return artifact;
}

/// Serves the files of one version while it writes their document.
class VersionBuilder {
public:
    VersionBuilder(StandIn& stand_in, const VersionRecipe& recipe) : stand_in_(stand_in), recipe_(recipe) {}

    // May be called once, as it moves `version_` out. The helpers add files to `version_` while
    // they return the JSON for the document. `edit` runs after them, so it can make the document
    // contradict what is served, and the lists of files stay as they were.
    PublishedVersion build()
    {
        Json document{{"id", recipe_.id}, {"type", recipe_.type}, {"mainClass", recipe_.main_class}};
        add_arguments(document);
        add_java_version(document);
        document["downloads"] = {{"client", client()}};
        document["assetIndex"] = asset_index();
        document["libraries"] = recipe_.era == Era::Modern ? modern_libraries() : older_libraries();
        if (recipe_.edit)
            recipe_.edit(document);

        // Made from the edited text, so the manifest's hash fits even a document that `edit` has
        // spoilt, and made before the document is moved away.
        version_.manifest = package(fmt::format("versions/{0}/{0}.json", recipe_.id), dump_json(document));
        version_.document = std::move(document);
        return std::move(version_);
    }

private:
    // Indexes by the value of `Era`, so the parameters have to stand in the order of its
    // enumerators.
    const char* by_era(const char* legacy, const char* middle, const char* modern) const
    {
        return std::array{legacy, middle, modern}.at(static_cast<std::size_t>(recipe_.era));
    }

    PublishedFile package(const std::string& path, const std::string& content, const char* host = "piston-meta")
    {
        const auto url =
            fmt::format("https://{}.mojang.com/v1/packages/{}/{}", host, digest_of(content), fs::path(path).filename());
        stand_in_.serve(url, content);
        return {replace_all(url, " ", "%20"), path, content};
    }

    void add_arguments(Json& document) const
    {
        if (recipe_.era == Era::Legacy) {
            document["minecraftArguments"] = LEGACY_ARGUMENTS;
        } else if (recipe_.era == Era::Middle) {
            document["arguments"] = parse_json(MIDDLE_ARGUMENTS);
        } else {
            // Replaced in the text before parsing, so no entry has to be searched for. The added
            // `/java` matches the `java/` that `native_jar` puts before the names in
            // `native_files`.
            Json arguments =
                parse_json(replace_all(MIDDLE_ARGUMENTS, "${natives_directory}", "${natives_directory}/java"));
            arguments["default-user-jvm"] = parse_json(DEFAULT_USER_JVM);
            for (const char* word : {"--clientId", "${clientid}", "--xuid", "${auth_xuid}"})
                arguments["game"].push_back(word);
            document["arguments"] = arguments;
        }
    }

    void add_java_version(Json& document) const
    {
        if (recipe_.java_version)
            document["javaVersion"] = *recipe_.java_version;
        else if (recipe_.era == Era::Middle)
            document["javaVersion"] = default_java_version();
        else if (recipe_.era == Era::Modern)
            document["javaVersion"] = {{"component", "java-runtime-gamma"}, {"majorVersion", 17}};
    }

    Json client()
    {
        const auto jar = recipe_.client_jar.value_or(make_zip({{"version.txt", recipe_.id}}));
        version_.client = package(fmt::format("versions/{0}/{0}.jar", recipe_.id), jar, "piston-data");
        return reference_to(version_.client);
    }

    Json asset_object(const std::string& content)
    {
        const auto hash = digest_of(content);
        // The first two characters of the hash name the folder: `3fa9...` is placed at
        // `3f/3fa9...`.
        const auto place = fmt::format("{:.2}/{}", hash, hash);
        version_.assets.push_back(
            {"https://resources.download.minecraft.net/" + place, "assets/objects/" + place, content});
        stand_in_.serve(version_.assets.back().url, content);
        return {{"hash", hash}, {"size", content.size()}};
    }

    Json asset_index()
    {
        const std::string id = by_era("legacy", "1.16", "17");
        // Made once for two names, since a second call would add a duplicate to `version_.assets`.
        const Json step = asset_object("a step on grass, " + id);
        Json index{{"objects",
                    {{"sounds/step/grass1.ogg", step},
                     {"sounds/step/grass2.ogg", step},
                     {"lang/en_us.json", asset_object("the language file, " + id)},
                     {"icons/icon_16x16.png", asset_object("an icon, " + id)}}}};
        if (recipe_.era == Era::Legacy)
            index["virtual"] = true;

        version_.asset_index = package(fmt::format("assets/indexes/{}.json", id), dump_json(index));
        Json reference = reference_to(version_.asset_index);
        reference["id"] = id;
        return reference;
    }

    // A library that is not for Linux is served too, but it gets a rule for `osx` and stays out of
    // `version_.libraries`.
    Json plain_library(const std::string& name, bool on_linux = true)
    {
        const auto file = library_file(name, make_zip({{"about.txt", name}}));
        if (on_linux)
            version_.libraries.push_back(file);
        Json library{{"name", name}, {"downloads", {{"artifact", serve_artifact(stand_in_, file)}}}};
        if (!on_linux)
            library["rules"] = only_on("osx");
        return library;
    }

    Json native_jar(const std::string& name, const std::string& member)
    {
        const auto file = library_file(name, make_zip({{"META-INF/MANIFEST.MF", "Manifest-Version: 1.0\n"},
                                                       {"org/lwjgl/", ""},
                                                       {"org/lwjgl/" + member, "machine code of " + name}}));
        // Jars for other systems are served but not recorded. The expected name drops the jar's
        // own folder: `liblwjgl.so` for Middle, `java/liblwjgl.so` for Modern.
        if (name.ends_with("natives-linux")) {
            version_.natives.push_back(file);
            version_.native_files.push_back(by_era("", "", "java/") + member);
        }
        return serve_artifact(stand_in_, file);
    }

    // The LWJGL library has to stay last, since `older_libraries` takes it with `back()`.
    Json shared_libraries(const std::string& lwjgl)
    {
        return Json::array({plain_library(by_era("com.google.code.gson:gson:2.2.4", "com.google.code.gson:gson:2.8.0",
                                                 "com.google.code.gson:gson:2.10.1")),
                            plain_library("ca.weblite:java-objc-bridge:1.1", false), plain_library(lwjgl)});
    }

    Json older_libraries()
    {
        const bool legacy = recipe_.era == Era::Legacy;
        Json libraries = shared_libraries(legacy ? "org.lwjgl.lwjgl:lwjgl:2.9.0" : "org.lwjgl:lwjgl:3.2.2");
        // Legacy gets a separate library with native jars alone. Middle starts from a copy of the
        // last shared library, artifact included, so the same name is listed twice and the first
        // entry stays without natives.
        Json library = legacy ? Json{{"name", "org.lwjgl.lwjgl:lwjgl-platform:2.9.0"}} : libraries.back();
        const auto name = display_text(library["name"]);
        library["downloads"]["classifiers"] = {
            {"natives-linux", native_jar(name + ":natives-linux", "liblwjgl.so")},
            {"natives-osx", native_jar(name + ":natives-osx", "liblwjgl.dylib")},
            {"natives-windows-64", native_jar(name + ":natives-windows-64", "lwjgl.dll")},
        };
        // `${arch}` has to be filled in before the lookup: `64` gives `natives-windows-64`, the
        // one Windows classifier above.
        library["natives"] = {
            {"linux", "natives-linux"}, {"osx", "natives-osx"}, {"windows", "natives-windows-${arch}"}};
        libraries.push_back(library);
        return libraries;
    }

    Json modern_libraries()
    {
        const std::string lwjgl = "org.lwjgl:lwjgl:3.3.3";
        Json libraries = shared_libraries(lwjgl);
        // The classifier becomes the fourth part of the coordinate, and `native_jar` recognises
        // the Linux jar by it. Systems are chosen by the rule, where `natives-macos` goes with
        // `osx`.
        for (const auto& [classifier, system, member] : {std::tuple{"natives-linux", "linux", "liblwjgl.so"},
                                                         {"natives-macos", "osx", "liblwjgl.dylib"},
                                                         {"natives-windows", "windows", "lwjgl.dll"}}) {
            const auto name = fmt::format("{}:{}", lwjgl, classifier);
            libraries.push_back(
                {{"name", name}, {"downloads", {{"artifact", native_jar(name, member)}}}, {"rules", only_on(system)}});
        }
        return libraries;
    }

    StandIn& stand_in_;
    const VersionRecipe& recipe_;
    PublishedVersion version_;
};

} // namespace

FakeVendor::FakeVendor(StandIn& stand_in)
    : stand_in_(stand_in), root_manifest_{{"latest", Json::object()}, {"versions", Json::array()}}
{
    stand_in_.serve_json(MOJANG_VERSION_MANIFEST_V2, root_manifest_);
}

PublishedVersion FakeVendor::publish(const VersionRecipe& recipe)
{
    // Built first, because the list needs the URL and hash of the finished document.
    auto version = VersionBuilder(stand_in_, recipe).build();
    list(recipe, version.manifest);
    return version;
}

Json FakeVendor::publish_artifact(std::string_view coordinate, const std::string& content)
{
    return serve_artifact(stand_in_, library_file(coordinate, content));
}

void FakeVendor::list(const VersionRecipe& recipe, const PublishedFile& manifest)
{
    Json versions = Json::array(
        {{{"id", recipe.id}, {"type", recipe.type}, {"url", manifest.url}, {"sha1", digest_of(manifest.content)}}});
    // The others keep their order behind the new entry. Skipping the same id makes a second
    // publication a replacement and not a duplicate.
    for (const Json& entry : root_manifest_["versions"]) {
        if (member(entry, "id") != recipe.id)
            versions.push_back(entry);
    }
    root_manifest_["versions"] = versions;
    // Versions of other types are listed, but leave `latest` alone.
    if (recipe.type == "release" || recipe.type == "snapshot")
        root_manifest_["latest"][recipe.type] = recipe.id;
    stand_in_.serve_json(MOJANG_VERSION_MANIFEST_V2, root_manifest_);
}

Json root_manifest_of_size(std::size_t bytes)
{
    Json root{{"latest", Json::object()}, {"versions", Json::array()}};
    const auto entry = [](std::size_t i) {
        return Json{{"id", fmt::format("{:06}-{}", i, std::string(1000, 'x'))}, {"url", "https://files.example.org/"}};
    };
    // The added one is the comma between entries. Padding the number to six digits keeps the
    // entries equally long, up to a million of them.
    const auto each = entry(0).dump().size() + 1;
    // The last entry has no comma, hence the one added back. For 10000 bytes, the empty root takes
    // 27 and an entry with its comma 1052, so 9974 / 1052 gives 9 entries and a text of 9494
    // bytes. `bytes` has to be at least 27, as the subtraction is unsigned.
    const auto count = (bytes - root.dump().size() + 1) / each;
    auto& versions = root["versions"].get_ref<Json::array_t&>();
    versions.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
        versions.push_back(entry(i));
    return root;
}

} // namespace brackwood
