#include "support/fake_vendor.hpp"
#include "support/python_session.hpp"

namespace brackwood {
namespace {

class GameFilesFromPython : public PythonTest {
protected:
    void SetUp() override
    {
        // The star imports share one namespace, so a name exported by two of these modules would
        // be taken from the later one.
        python.run(R"py(
            from core_lib.common.exception import *
            from core_lib.game.argument import *
            from core_lib.game.asset import *
            from core_lib.game.library import *
            from core_lib.game.library_core import *
            from core_lib.game.libraryx import *
            from core_lib.game.version_info import *
        )py");
    }
};

class VendorFromPython : public GameFilesFromPython {
protected:
    void SetUp() override
    {
        // The base version has to be called explicitly, since this override would otherwise
        // replace it and leave the scripts without their imports.
        GameFilesFromPython::SetUp();
        // Puts the manifest into the session as a Python object under the name document, which the
        // scripts below use without defining it.
        python.set("document", version.document);
    }

    // The order of these three members matters: they are constructed from top to bottom, the
    // vendor needs the server and the published version needs the vendor. All of them exist before
    // SetUp reads version.document.
    StandIn stand_in;
    FakeVendor vendor{stand_in};
    PublishedVersion version = vendor.publish({.id = "1.6.4", .era = Era::Legacy});
};

// Where one of several library records is chosen, the plugin must get its own dict back. The old
// record wins in three ways: the new one is disallowed by its rule, both have the same path "p"
// and the first is kept, or the lower version is asked for. Preferring the higher version returns
// the new one instead. Versions compare by number and not as text, so "1.10" is above "1.9".
TEST_F(GameFilesFromPython, CoordinatesAreTuplesAndChosenRecordsThePluginsOwn)
{
    python.run(R"py(
        parts = parse_maven_coordinate("a.b:c:1", default_extension="zip")
        equal(parts, ("a.b", "c", "1", None, "zip"))
        equal(generate_repo_path(*parts[:3], generate_filename_from_maven_coordinate(*parts[1:])), "a/b/c/1/c-1.zip")
        assert is_complete_maven_url(generate_repo_url("https://host", *parts), *parts)
        equal(generate_relative_path_by_maven_coordinate("a:b:1", extra="x"), "a/b/1/b-1-x.jar")
        equal([convert_maven_version("1.2.3"), convert_maven_version("7", failback=Path)], [(1, 2, 3), Path])
        equal(convert_maven_version_with_extra("1.5-beta"), ((0, 1, 5), "-beta"))
        equal(generate_formatted_artifact_with_name("a:b:1", {}, extra={"x": 1}, relative_args={"extension": "zip"}),
              {"name": "a:b:1", "path": "a/b/1/b-1.zip", "url": MOJANG_LIBRARIES_ENDPOINT + "a/b/1/b-1.zip", "x": 1})
        artifact = {"path": "/a/b.jar", "downloads": {"sizes": [1]}, "name": "old"}
        formatted = generate_formatted_artifact_with_name("a:b:1", artifact, "https://host//")
        assert formatted["downloads"] is artifact["downloads"] and artifact["name"] == "old" and "url" not in artifact
        equal((formatted["name"], formatted["url"]), ("a:b:1", "https://host/a/b.jar"))

        key, rule, arch = get_natives_platform_info()
        old = {"name": "a:b:1", "path": "p", "rules": [{"action": "allow", "os": {"name": rule}}]}
        new = {"name": "a:b:2", "path": "p", "rules": [{"action": "disallow"}]}
        assert is_library_allowed(None, None, None, "")
        for name, system, machine, policy, allowed in [
            (f"a:b:1:natives-{key}-{arch}", key, arch, "x86_64", True),
            ("a:b:1:natives-linux", "linux", "x86_64", "x86_64", True),
            ("a:b:1:natives-linux@zip", "linux", "x86_64", "x86_64", False),
            ("a:b:1:natives-linux-x86_64@jar", "linux", "x86_64", "x86_64", False),
            ("a:b:1:natives-linux@zip", "linux", "arm64", "universal", False),
            ("a:b:1@zip:natives-linux", "linux", "x86_64", "x86_64", True),
            ("a:b:1:natives-Linux", "linux", "x86_64", "x86_64", False),
            ("natives-linux", "linux", "x86_64", "x86_64", False),
        ]:
            equal((name, is_native_allowed(name, system, machine, policy)), (name, allowed))
        for kept in (filter_platform_libraries([old, new]), remove_duplicate_artifacts([old, new]),
                     deduplicate_libraries([old, new], "lower_version")):
            assert len(kept) == 1 and kept[0] is old
        allowed, entry, classifier = is_legacy_native_allowed({"osx": "natives-osx"}, {"natives-osx": old}, "osx", "x86")
        assert allowed and entry is old and classifier == "natives-osx"
        equal(is_legacy_native_allowed({}, {}, "osx", "x86"), (False, None, None))

        assert LIBRARY_PREFER_OPTIONS[2] is PREFER_MOD_LIBRARY is LibraryPreference.MOD_LIBRARY == "mod_library"
        assert deduplicate_libraries([old, new], PREFER_BY_HIGHER_VERSION)[0] is new
        with raises(ValueError): deduplicate_libraries([], "newest")
        equal(compare_library_versions("1.10", "1.9"), 1)
        equal(generate_unique_library_key("g", "a", extension="jar", version="1"), "g:a:1:jar")
        equal(normalize_library_to_common_struct(old)["downloads"]["artifact"]["path"], "a/b/1/b-1.jar")
        with raises(DependencyException, "No download source"): normalize_library_to_common_struct(old, None)
    )py");
}

// _check_asset answers with a pair: the file that still has to be downloaded and the copy that
// still has to be made, each None when there is nothing to do. The helper check reduces these to
// their paths.
TEST_F(GameFilesFromPython, OneAssetEntryIsCheckedWithItsCopy)
{
    // An object lives in a folder named after the first two characters of its hash. The flags ask,
    // in order, for a copy in the virtual folder, for one under resources, and for the hash check
    // to be skipped. "noise" has the same five bytes in length as "sound", so the size can't
    // reveal the change: with the third flag the file passes, and without it the file is wanted
    // again. Names and index ids that would climb out of their folder are refused before any path
    // is used.
    python.run(R"py(
        import hashlib
        from core_lib.game.asset import _check_asset
        assets, root = tmp / "assets", tmp / "root"
        hash = hashlib.sha1(b"sound").hexdigest()
        entry = {"hash": hash, "size": 5}
        def check(*flags, data=entry, name="a/b.ogg", asset_id="legacy"):
            file, legacy = _check_asset(asset_id, data, name, assets, root, *flags)
            return file and file.path, legacy and legacy["destination"]

        obj = assets / "objects" / hash[:2] / hash
        equal(check(False, False), (obj, None))
        obj.parent.mkdir(parents=True)
        obj.write_bytes(b"sound")
        equal(check(False, False), (None, None))
        equal(check(True, False), (None, assets / "virtual" / "legacy" / "a" / "b.ogg"))
        equal(check(False, True), (None, root / "resources" / "a" / "b.ogg"))
        obj.write_bytes(b"noise")
        equal(check(False, False, True), (None, None))
        equal(check(False, False), (obj, None))
        for call, kind, text in [
            (lambda: check(False, False, data={"hash": "12"}), AssetDataKeyNotFoundException, "missing hash."),
            (lambda: check(False, True, name="../x"), AssetManifestException, "Invalid destination path"),
            (lambda: check(True, False, asset_id=".."), AssetManifestException, "Invalid destination path"),
        ]:
            with raises(kind, text): call()
    )py");
}

// The attributes keep Python values while the placeholders are text, so launcher_version reads as
// 7 from the object and as "7" from the dict. The constructor's legacy_assets_root is another way
// to set game_assets, and user_properties is stored as compact JSON with non-ASCII characters
// escaped.
TEST_F(GameFilesFromPython, ArgumentsBecomeACommand)
{
    // The missing library path is put in front of -cp. The extra JVM text is split as a shell
    // would, so the quoted value becomes the single argument "-Da=b c", and it takes the place of
    // the default -Xmx4G. The second call gives no JVM text, so the default appears, and without
    // its feature the sized entry is dropped. Feature values must be real booleans, and 1 is
    // refused. In the other direction, True is refused as a width although Python counts bool as
    // an int. A missing height is a KeyError.
    python.run(R"py(
        maps = ArgumentMappings("Rowan", legacy_assets_root=Path("/old"), user_properties={"é": [1]}, classpath="a.jar",
                                auth_access_token="s3cret", resolution=(854, 480))
        maps.natives_directory = Path("/n")
        values = maps.generate_placeholders()
        equal([values[name] for name in ("auth_player_name", "game_assets", "user_properties", "clientid")],
              ["Rowan", "/old", '{"\\u00e9":[1]}', None])
        equal((maps.game_assets, maps.natives_directory, maps.user_properties, maps.resolution, maps.clientid),
              (Path("/old"), Path("/n"), '{"\\u00e9":[1]}', (854, 480), None))
        maps.launcher_version = 7
        equal((maps.launcher_version, maps.generate_placeholders()["launcher_version"]), (7, "7"))
        assert "s3cret" not in repr(maps)

        sized = {"rules": [{"action": "allow", "features": {"has_custom_resolution": True}}], "value": "${resolution_width}"}
        arguments = {"game": ["${game_assets}", sized], "default-user-jvm": ["-Xmx4G"]}
        on = {"has_custom_resolution": True}
        equal(generate_launch_command(maps, "Main", Path("java"), arguments, on, "-Da='b c'", extra_game_args=["-x"]),
              ["java", "-Djava.library.path=/n", "-cp", "a.jar", "-Da=b c", "Main", "/old", "854", "-x"])
        equal(generate_launch_command(maps, "Main", "java", arguments)[4:], ["-Xmx4G", "Main", "/old"])
        with raises(ArgumentValueError, "Feature x must be a boolean."):
            generate_launch_command(maps, "Main", "java", arguments, {"x": 1})

        game, jvm = find_game_and_jvm_args(arguments)
        equal(generate_enabled_feature_arguments(game, maps, on, generate_feature_placeholders(maps)), ["/old", "854"])
        equal(parse_and_generate_arguments("${a} ${b}", maps, extra_placeholders={"a": 1}), ["1", "${b}"])
        with raises(ArgumentValueError): replace_placeholders("${b}", values, strict=True)
        equal(append_missing_necessary_jvm_arguments(["-cp"], maps), ["-Djava.library.path=/n", "-cp"])
        assert find_match_feature_argument(game, on) is sized and not is_argument_allowed(sized)
        equal(PLACEHOLDER_PATTERN.findall(*convert_argument_to_multiple_string(sized)), ["resolution_width"])
        equal(generate_argument_details(["-a"], startswith="-"), [{"value": "-a", "type": "argument", "dataType": "string"}])
        assert is_same_argument(sized, dict(reversed(sized.items()))) and not is_a_argument("-a")
        equal(compare_versions("1", "1.0"), 0)

        equal(FEATURE_SPECS["is_demo_user"], FeatureSpec())
        equal(FEATURE_SPECS["has_custom_resolution"], FeatureSpec(("resolution_width", "resolution_height"), validate_resolution))
        with raises(ArgumentValueError, "resolution_width must be"): validate_resolution({"resolution_width": True})
        with raises(KeyError): validate_resolution({"resolution_width": 1})
    )py");
}

// None means that there is no value, which leaves the placeholder standing in the text. It must
// act the same whether it was given to the constructor or assigned later, so both objects go
// through the same checks.
TEST_F(GameFilesFromPython, MappingsKeepNoneAsTheTextOfAPlaceholderAndTheUserPropertiesAsJson)
{
    const LogRecorder log;
    // Without arguments the names have defaults and the access token is empty, which explains the
    // two spaces before ${clientid}; the client id has no default and stays unreplaced. User
    // properties must be a dict: JSON text, a list of pairs and a number are all stored as "{}".
    python.run(R"py(
        texts = ["player_name", "version_name", "auth_uuid", "auth_access_token", "clientid"]
        words = "${auth_player_name} ${player_name} ${version_name} ${auth_uuid} ${auth_session} ${clientid}"
        given = ArgumentMappings(**dict.fromkeys(texts))
        later = ArgumentMappings("Rowan", "1.21", auth_uuid="u", auth_access_token="t", clientid="c")
        for name in texts:
            setattr(later, name, None)
        for maps in (given, later):
            equal([getattr(maps, name) for name in texts], [None] * len(texts))
            equal(replace_placeholders(words, maps.generate_placeholders()), words)
        equal(replace_placeholders(words, ArgumentMappings().generate_placeholders()),
              "Player Player unknown 00000001-0002-0003-0004-000000000005  ${clientid}")

        for value, stored in [
            ({"é": [1], "b": {"c": None}}, '{"\\u00e9":[1],"b":{"c":null}}'),
            ({}, "{}"),
            ('{"a":1}', "{}"),
            ([["a", 1]], "{}"),
            (7, "{}"),
            (None, "{}"),
        ]:
            maps = ArgumentMappings(user_properties=value)
            equal((maps.user_properties, maps.generate_placeholders()["user_properties"]), (stored, stored))
    )py");
    // Counts the matching log lines. Of the six values, the JSON text, the list and the number 7
    // each give a warning, while the two dicts and None give none.
    const auto lines = QString::fromStdString(log.text()).split('\n');
    EXPECT_EQ(lines.filter("User properties should be a dictionary.").size(), 3)
        << "Only for what is neither None nor a dict.";
}

// Follows one version from the root manifest to the client jar. Parts taken out of a manifest must
// be the plugin's own nested objects, such as root["versions"][0] and document["assetIndex"].
TEST_F(VendorFromPython, AVersionIsFoundSavedAndUnpacked)
{
    // The payload is the raw bytes, and saving them keeps them unchanged, so their hash matches.
    // Saving the parsed document writes it out anew, and those bytes have another hash than the
    // published one, so the same check fails. This legacy version has no arguments section or Java
    // entry: the arguments come back empty, Java takes its default, and the old argument string is
    // returned in the last place. The id check compares the manifest's own "1.6.4" with the "2"
    // that was asked for.
    python.run(R"py(
        root = get_version_manifest(timeout=30)
        assert get_all_versions(root, specified_type="release")[0] is root["versions"][0]
        equal((get_latest_version(root), get_available_version_types(root)), ("1.6.4", ["release"]))
        url, sha1 = get_specific_version_manifest_url_and_hash(root, "1.6.4")
        equal(get_specific_version_manifest_url(root, version_id="1.6.4"), url)
        equal(LATEST_VERSION_ALIASES["latest-snapshot"], {"displayName": "Latest Snapshot"})
        equal(RUNTIME_ARCH_MAP["linux"]["amd64"], RUNTIME_ARCH_EMPTY)
        assert validate_minecraft_version("1.6.4") and not validate_minecraft_version(16)

        payload, expected = get_specific_version_manifest(root, "1.6.4")
        equal(save_version_manifest(payload, str(tmp / "a.json"), sha1=expected), document)
        equal((tmp / "a.json").read_bytes(), payload)
        with raises(VersionManifestSaveException, f"File {tmp / 'b.json'} hash mismatch."): save_version_manifest(document, tmp / "b.json", sha1)
        equal(fetch_and_save_version_manifest(tmp / "b.json", target_version="1.6.4", root_manifest=root), document)
        with raises(ValueError, "Invalid manifest for version 2"): validate_version_manifest(document, "2")

        arguments, index, downloads, java, libraries, main, legacy = find_useful_part_in_specific_version_manifest(document)
        assert index is document["assetIndex"] and libraries is document["libraries"]
        equal((arguments, java, legacy), ({}, default_java_version(), document["minecraftArguments"]))

        progress = []
        jar = download_core_file(document, tmp / "client.jar", progress_callback=lambda *report: progress.append(report))
        equal((jar.url, jar.sha1), get_core_file_download_url_and_hash(document))
        equal(progress[-1][1], 100)
        assert check_core_file_exists_and_verify(document, jar.path)
    )py");
}

TEST_F(VendorFromPython, LibrariesAreFetchedWithThePluginsOwnRetry)
{
    // Makes the server answer 503 for the first library, so that this file, and no other, reaches
    // the plugin's retry callback.
    stand_in.disturb(
        version.libraries[0].url, [](Reply& reply) { reply.status = 503; }, 1);
    // The callback gets the failed files and must return whether all is well together with what is
    // still missing; here it downloads the whole set again, and the second try succeeds. Before
    // that, all libraries count as missing and the class path can't be built. The natives folder
    // may be moved by a JVM argument, in which ${natives_directory} is replaced. The moved folder
    // starts out without natives, so the check fails there until they are unpacked into it.
    python.run(R"py(
        libraries, natives = tmp / "libraries", tmp / "natives"
        artifacts = collect_library_artifacts(document)
        equal(check_libraries_exists_and_verify(document, libraries), [libraries / each["path"] for each in artifacts])
        with raises(FileNotFoundError, "gson:2.2.4 missing."): generate_classpath(document, libraries, "client.jar")

        retried = []
        def retry(files):
            retried.extend(file.path for file in files)
            fails, successes = download_libraries(artifacts, libraries)
            return not fails, fails
        download_full_libraries(document, libraries, str(natives), redownload_callback=retry)
        equal(retried, [libraries / artifacts[0]["path"]])
        assert check_full_libraries_exists(document, libraries, natives, verify_hash=False)
        assert generate_classpath(document, libraries, "client.jar").endswith("lwjgl-2.9.0.jar:client.jar")

        equal(locate_natives_extract_dir_by_manifest(document, natives), natives)
        elsewhere = locate_natives_extract_dir(["-Djava.library.path=${natives_directory}/java"], natives)
        assert not check_natives_exists(document, libraries, elsewhere)
        unzip_natives(collect_native_artifacts(document), libraries, elsewhere)
        assert check_natives_exists(document, libraries, elsewhere, features={})
    )py");
}

// The collected copies are plain dicts that the plugin may edit before it hands them back, and the
// download has to respect such an edit.
TEST_F(VendorFromPython, AssetsAreFetchedInAPoolThatReportsToThePlugin)
{
    // An index name is not a path: "../indexes/legacy" would lead to the saved file and is still
    // treated as not found. There are four copies but three downloads, so progress is reported
    // three times and ends at ("3 Files", 100). The first copy is sent to "moved", which leaves
    // its usual place empty, and the check therefore fails until download_assets fills the gap. A
    // copy that lacks its target or destination raises ValueError, and an empty list as result
    // means that nothing failed.
    python.run(R"py(
        assets = tmp / "assets"
        index = fetch_and_save_asset_manifest(document, assets / "indexes/legacy.json")
        equal(fetch_asset_manifest(document), (index, document["assetIndex"]["sha1"]))
        equal(fetch_asset_manifest(document, raw=True)[0], (assets / "indexes/legacy.json").read_bytes())
        equal(read_exist_assets_indexes("legacy", assets), index)
        with raises(FileNotFoundError): read_exist_assets_indexes("../indexes/legacy", assets)

        files, copies = collect_assets_from_manifest(index, "legacy", assets, tmp, max_workers=2)
        equal([list(copy) for copy in copies], [["file", "target", "sha1", "destination", "size"]] * 4)
        copies[0]["destination"] = tmp / "moved"
        progress = []
        equal(download_assets_and_copy(files, copies, progress_callback=lambda *report: progress.append(report)), [])
        equal((len(progress), progress[-1]), (3, ("3 Files", 100)))
        equal((tmp / "moved").read_bytes(), copies[0]["target"].read_bytes())
        with raises(ValueError, "missing target or destination"): download_assets_and_copy([], [{"target": tmp}])

        assert not check_assets_exist(document, assets, launcher_root=tmp)
        equal(download_assets(document, assets, tmp, no_hash_check=True), [])
        assert check_assets_exist(document, assets, tmp)
        equal(find_correct_assets_dir("legacy", assets, tmp), assets / "virtual/legacy")
        equal(correct_assets_name_and_copy(index, assets, tmp / "export"), [])
    )py");
}

} // namespace
} // namespace brackwood
