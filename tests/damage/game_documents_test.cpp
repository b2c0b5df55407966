/*
 * Feeds damaged version documents, installers, asset indexes, runtime manifests and archives to
 * the code that reads them, and accepts either a result or one of the refusals that may_refuse
 * knows. Each test publishes a sound document through the fake services, then hands it to
 * for_each_damage or for_each_corruption with a callback that runs the readers. The fixture's
 * destructor adds a check to every test: no file may have landed outside the game folder.
 */
#include "core_lib/common/archive.hpp"
#include "core_lib/common/http.hpp"
#include "core_lib/game/argument.hpp"
#include "core_lib/game/asset.hpp"
#include "core_lib/game/library_core.hpp"
#include "core_lib/game/mod/install_libraries.hpp"
#include "core_lib/game/mod/install_processors.hpp"
#include "core_lib/game/mod/install_receipt.hpp"
#include "core_lib/game/mod/mod_core.hpp"
#include "core_lib/game/version_info.hpp"
#include "core_lib/runtime/mojang.hpp"
#include "damage/mutations.hpp"
#include "support/expect.hpp"
#include "support/fake_loaders.hpp"
#include "support/fake_runtimes.hpp"
#include "support/fake_vendor.hpp"

namespace brackwood {
namespace {

using namespace forge_like;

class DamagedGame : public testing::Test {
protected:
    // The body runs before the members are destroyed, so root still exists. The game lies three
    // levels down to make an escape visible: "../../outside" taken from a/b/game ends up as
    // a/outside, which lacks the prefix.
    ~DamagedGame() override { EXPECT_THAT(files_under(root.path()), testing::Each(testing::StartsWith("a/b/game/"))); }

    /// Every step of a launch that reads a version document, each whether or not the one before it refused.
    void read_version(const Json& document) const
    {
        may_refuse([&] { validate_version_manifest(document, "1.0"); });
        may_refuse([&] { check_core_file_exists_and_verify(document, game / "client.jar"); });
        may_refuse([&] { check_libraries_exists_and_verify(document, libraries); });
        may_refuse([&] { check_natives_exists(document, libraries, game / "natives"); });
        may_refuse([&] { generate_classpath(document, libraries, game / "client.jar"); });
        may_refuse([&] { check_forge_dependencies(document, libraries); });
        may_refuse([&] { detect_loader_name(document); });
        // The command is built from the parts just found, so both share one guard: if the search
        // refuses, there is nothing to build from.
        may_refuse([&] {
            const auto part = find_useful_part_in_specific_version_manifest(document);
            generate_launch_command({.natives_directory = "natives", .classpath = "a.jar"}, part.main_class, "java",
                                    part.full_args());
        });
    }

    void read_installer(const InstallerParts& parts, const Json& parent) const
    {
        LoaderInstallPlan plan{.loader_name = "forge",
                               .workspace = std::make_shared<TemporaryFolder>("installer-", game)};
        // The members go first, so a member named like one of the two documents below is
        // overwritten by the damaged one.
        for (const auto& [name, content] : parts.members)
            write_file(plan.extracted_dir() / name, content);
        write_file(plan.extracted_dir() / "install_profile.json", dump_json(parts.profile));
        write_file(plan.extracted_dir() / "version.json", dump_json(parts.version));
        // The outer guard ends the whole sequence when the metadata can't be parsed, for the later
        // steps need it. The inner guards let each step run even if the one before it refused.
        may_refuse([&] {
            auto metadata = parse_installer_metadata(plan.extracted_dir());
            plan.install_profile = std::move(metadata.install_profile);
            plan.version_manifest = std::move(metadata.version_manifest);
            may_refuse([&] { copy_embedded_artifacts(plan, libraries); });
            may_refuse([&] { collect_install_dependencies(plan, libraries); });
            may_refuse([&] { list_client_processors(plan, libraries, {.minecraft_root = game}); });
            merge_manifest(parent, plan.version_manifest);
        });
    }

    // The order of these members matters: vendor and loaders are built on services, and game and
    // libraries are paths derived from root.
    StandIn services;
    FakeVendor vendor{services};
    FakeLoaders loaders{services};
    TempDir root;
    const fs::path game = root / "a/b/game";
    const fs::path libraries = game / "libraries";
};

class DamagedVersion : public DamagedGame, public testing::WithParamInterface<Era> {};

TEST_P(DamagedVersion, IsReadOrRefused)
{
    const auto document = vendor.publish({.id = "1.0", .era = GetParam()}).document;
    // With the libraries of the sound document on disk, the checks have real files to look at, not
    // just missing ones.
    download_full_libraries(document, libraries, game / "natives");
    for_each_damage(document, [&](const Json& damaged) { read_version(damaged); });
}

INSTANTIATE_TEST_SUITE_P(EachEra, DamagedVersion, testing::Values(Era::Legacy, Era::Middle, Era::Modern));

TEST_F(DamagedGame, RootManifestIsReadOrRefused)
{
    // The lookup of "1.0" below has an entry to find wherever the damage spares it.
    vendor.publish({.id = "1.0"});
    for_each_damage(vendor.root_manifest(), [](const Json& damaged) {
        may_refuse([&] { validate_version_manifest(damaged); });
        may_refuse([&] { get_latest_version(damaged); });
        may_refuse([&] { get_all_versions(damaged); });
        may_refuse([&] { get_available_version_types(damaged); });
        may_refuse([&] { get_specific_version_manifest_url_and_hash(damaged, "1.0"); });
    });
}

TEST_F(DamagedGame, LoaderDocumentIsMergedOrRefused)
{
    const auto parent = vendor.publish({.id = "1.0"}).document;
    auto document = loaders.publish_build({.game_version = "1.0", .build = "0.1.0"});
    // The receipt is added before the damage starts, so its fields are damaged along with the rest
    // of the loader document.
    document["forgeInstall"] = make_install_receipt("forge", {write_file(libraries / "made.jar", "made")}, libraries);
    // If the merge itself refuses, the reading is skipped; otherwise read_version guards its own
    // steps.
    for_each_damage(document,
                    [&](const Json& damaged) { may_refuse([&] { read_version(merge_manifest(parent, damaged)); }); });
}

TEST_F(DamagedGame, AssetIndexIsReadOrRefused)
{
    const auto version = vendor.publish({.id = "1.0", .era = Era::Legacy});
    // Takes text and not a parsed value, so the same steps serve damaged JSON and corrupted bytes
    // that may not parse at all. Each call overwrites the index left by the last.
    const auto read = [&](const std::string& index) {
        write_file(game / version.asset_index.path, index);
        may_refuse([&] { check_assets_exist(version.document, game / "assets", game); });
        may_refuse([&] { find_correct_assets_dir("legacy", game / "assets", game); });
        // Damaged bytes can't match a hash taken from the published ones, so the hash check is
        // turned off to let the damage get further.
        may_refuse([&] { download_assets(version.document, game / "assets", game, {.no_hash_check = true}); });
    };
    for_each_damage(parse_json(version.asset_index.content), [&](const Json& damaged) { read(dump_json(damaged)); });
    for_each_corruption(version.asset_index.content, read);
}

TEST_F(DamagedGame, RuntimeManifestIsInstalledOrRefused)
{
    FakeRuntimes runtimes(services);
    runtimes.publish("java", "17.0.1");
    const auto manifest = fetch_json(FakeRuntimes::manifest_url("java"));
    for_each_damage(manifest, [&](const Json& damaged) {
        // Replaces what the URL serves, so the installer fetches the damaged manifest in place of
        // the one published above.
        services.serve_json(FakeRuntimes::manifest_url("java"), damaged);
        may_refuse([&] { download_java_runtimes("java", game / "runtime", {.no_hash_check = true}); });
    });
}

TEST_F(DamagedGame, ArchiveIsUnpackedOrRefused)
{
    // A folder entry, a long run that compresses well, and a name that climbs: from game/natives,
    // "../../b.so" would land in a/b, which the fixture's destructor would notice.
    const auto archive = make_zip({{"META-INF/", ""}, {"lib/a.so", std::string(300, 'a')}, {"../../b.so", "b"}});
    for_each_corruption(archive, [&](const std::string& damaged) {
        const auto path = write_file(game / "natives.jar", damaged);
        // Unguarded on purpose: for any bytes this has to answer, and an exception would fail the
        // test.
        is_valid_zipfile(path);
        may_refuse([&] { unzip(path, game / "natives"); });
        may_refuse([&] { unzip(path, game / "natives", {.flatten = true}); });
        // Each round starts without the folder. A file that escaped from it is not removed here
        // and stays for the final check.
        fs::remove_all(game / "natives");
    });
}

class DamagedInstaller : public DamagedGame, public testing::WithParamInterface<InstallerForm> {};

TEST_P(DamagedInstaller, IsReadOrRefused)
{
    const auto parent = vendor.publish({.id = "1.0"}).document;
    InstallerParts parts;
    // The edit callback runs on the parts as the installer is made and copies them out, so they
    // can be damaged without unpacking anything.
    loaders.publish_installer(
        {.game_version = "1.0", .build = "1.0-1.0.0", .form = GetParam(), .edit = [&](auto& made) { parts = made; }});
    // In this form the version sits inside the profile, so it is moved there and parts.version
    // becomes null.
    if (GetParam() == InstallerForm::Legacy)
        parts.profile["versionInfo"] = std::exchange(parts.version, nullptr);

    // Both documents are joined in one object, so a single pass damages either and random rounds
    // can also copy a piece of one into the other.
    for_each_damage({{"profile", parts.profile}, {"version", parts.version}}, [&](const Json& damaged) {
        read_installer({member(damaged, "profile"), member(damaged, "version"), parts.members}, parent);
    });
}

INSTANTIATE_TEST_SUITE_P(EachForm, DamagedInstaller,
                         testing::Values(InstallerForm::Legacy, InstallerForm::Embedded, InstallerForm::Generated));

} // namespace
} // namespace brackwood
