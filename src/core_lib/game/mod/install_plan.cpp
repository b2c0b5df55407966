/*
 * Prepares the installation of a loader: it downloads the installer, checks it against the SHA-1
 * that the repository publishes, unpacks it into a temporary workspace and reads its documents
 * into a plan. `prepare_installer` runs these steps in order, each relying on the files that the
 * one before left in the workspace. Two forms of installer are read, legacy and modern, and both
 * end up as the same `InstallerMetadata`. The plan shares ownership of its workspace, which later
 * steps still need for the unpacked files.
 */
#include "core_lib/game/mod/install_plan.hpp"

#include "core_lib/common/archive.hpp"
#include "core_lib/common/confine.hpp"
#include "core_lib/common/worker.hpp"
#include "core_lib/game/mod/forge_like.hpp"
#include "core_lib/game/mod/mod_core.hpp"

namespace brackwood::forge_like {
namespace {

constexpr std::size_t SHA1_DIGITS = 40;

std::string required_text(const Json& parent, std::string_view key)
{
    const auto text = filled_text_at(parent, key);
    if (!text)
        throw LoaderInstallError(fmt::format("The install profile has no \"{}\".", key));
    return *text;
}

Json read_document(const fs::path& path)
{
    auto document = read_json_file(path);
    // A list or a bare value is valid JSON too, but the callers look up members by name, so it is
    // refused here with the file's name.
    if (!document.is_object())
        throw LoaderInstallError(fmt::format("{} is not a JSON object.", path.filename()));
    return document;
}

/// The legacy form lists its own jar with a repository that does not serve it, and without a digest.
void describe_legacy_library(Json& manifest, const Json& install, const fs::path& extracted_dir)
{
    // Both texts are read before the libraries are looked for, so a profile that lacks either one
    // throws even when there is no entry to complete.
    const auto name = required_text(install, "path");
    const FileObject jar(installer_member(extracted_dir, required_text(install, "filePath")));
    auto* libraries = find_member(manifest, "libraries");
    if (!libraries)
        return;
    for (auto& library : *libraries) {
        if (text_at(library, "name") != name)
            continue;
        // The digest and size are measured on the unpacked jar, the same file that
        // `find_embedded_artifacts` later copies to this coordinate's place.
        library[IGNORE_MISSING_URL_KEY] = true;
        library["sha1"] = jar.sha1();
        library["size"] = jar.size();
    }
}

InstallerMetadata read_legacy_form(Json profile, const fs::path& extracted_dir)
{
    // This is a copy, so completing its library entries leaves the "versionInfo" inside the
    // profile as it was.
    auto manifest = object_at(profile, "versionInfo");
    if (!is_truthy(member(manifest, "inheritsFrom")))
        throw LoaderInstallError("This build is too old: its version does not inherit from a Minecraft version.");

    // `install` refers into `profile`. What is needed from it must be read before the profile is
    // moved into the result, and so the game version gets a variable of its own.
    const auto& install = object_at(profile, "install");
    describe_legacy_library(manifest, install, extracted_dir);
    auto minecraft_version = required_text(install, "minecraft");
    return {std::move(profile), std::move(manifest), std::move(minecraft_version)};
}

InstallerMetadata read_modern_form(Json profile, const fs::path& extracted_dir)
{
    // A profile without "spec" is accepted; one that has it must say 0 or 1.
    const auto* form = find_member(profile, "spec");
    if (form && display_text(*form) != "0" && display_text(*form) != "1")
        throw LoaderInstallError(fmt::format("Unsupported install profile format: {}", display_text(*form)));

    auto manifest = read_document(installer_member(extracted_dir, required_text(profile, "json")));
    // Both documents are marked, since `list_install_libraries` later reads the libraries of both.
    add_missing_url_flag_to_generated_after_install_libraries(manifest);
    add_missing_url_flag_to_generated_after_install_libraries(profile);
    auto minecraft_version = required_text(profile, "minecraft");
    return {std::move(profile), std::move(manifest), std::move(minecraft_version)};
}

std::string fetch_published_sha1(const std::string& url)
{
    const auto response = http_get(url + ".sha1");
    // This status has its own message, as it means that there is no digest to check against; other
    // failures are left to `raise_for_status`.
    if (response.status == 404)
        throw LoaderInstallError(fmt::format("The repository publishes no SHA-1 for {}", url));
    response.raise_for_status();

    // Some repositories write the file's name after the digest.
    const auto text = to_lower(trim(response.body));
    // "AB12...  forge.jar" is cut down to "ab12...". Without any whitespace the search gives
    // `npos`, and the whole text is kept.
    auto sha1 = text.substr(0, text.find_first_of(WHITESPACE));
    // The length and the digits are both checked, so an error page sent with a success status is
    // not taken for a digest.
    if (sha1.size() != SHA1_DIGITS || sha1.find_first_not_of("0123456789abcdef") != std::string::npos)
        throw LoaderInstallError(fmt::format("The repository publishes no valid SHA-1 for {}", url));
    return sha1;
}

void download_installer(const std::string& url, const fs::path& target, const ProgressCallback& progress_callback)
{
    // The digest is fetched while the arguments are built, before the jar itself, so nothing large
    // is downloaded when there is no digest to compare with.
    FileObject installer(target, {.url = url, .sha1 = fetch_published_sha1(url)});
    try {
        download_file(installer, {.progress_callback = progress_callback});
    } catch (const HashMismatchException& error) {
        throw LoaderInstallError(fmt::format("The installer does not match its published SHA-1: expected {}, got {}.",
                                             error.expected_hash, error.got_hash));
    }
}

/// `unzip` would bend a name that climbs out back into the folder; an installer that holds one is not to be trusted.
void extract_installer(const fs::path& installer, const fs::path& destination)
{
    const ZipArchive archive(installer, SMALL_ARCHIVE_LISTING_BYTES);
    // The room is checked for the archive as a whole before the first member is written.
    archive.check_room(destination);
    for (const auto& name : archive.names()) {
        // Asked before each member, so a stop request does not have to wait for the whole archive.
        this_worker::throw_if_stopped();
        if (name.ends_with('/'))
            continue;
        const auto target = try_confine(destination, name);
        if (!target)
            throw LoaderInstallError(fmt::format("Installer member is outside the workspace: {}", name));
        archive.extract(name, *target);
    }
}

void read_installer(LoaderInstallPlan& plan, const std::optional<std::string>& minecraft_version)
{
    auto metadata = parse_installer_metadata(plan.extracted_dir());
    // Without a requested version any installer is accepted. The plan is filled in only after this
    // test, so a mismatch leaves its fields untouched.
    if (minecraft_version && metadata.minecraft_version != *minecraft_version) {
        throw LoaderInstallError(
            fmt::format("The installer is for Minecraft {}, not {}.", metadata.minecraft_version, *minecraft_version));
    }
    plan.minecraft_version = std::move(metadata.minecraft_version);
    plan.install_profile = std::move(metadata.install_profile);
    plan.version_manifest = std::move(metadata.version_manifest);
}

} // namespace

const fs::path& LoaderInstallPlan::workspace_dir() const
{
    // A plan can be built without a workspace; this throws instead of following a null pointer.
    if (!workspace)
        throw LoaderInstallError("The installation plan has no workspace.");
    return workspace->path();
}

fs::path installer_member(const fs::path& extracted_dir, std::string_view name)
{
    // One leading slash is dropped, because a profile may write a member's name from the
    // installer's root: "/version.json" becomes "version.json". What remains must still lie within
    // the folder.
    const auto path = try_confine(extracted_dir, name.starts_with('/') ? name.substr(1) : name);
    if (!path)
        throw LoaderInstallError(fmt::format("Installer member is outside the workspace: {}", name));
    return *path;
}

// Changes the document in place, and does nothing to one without "libraries".
void add_missing_url_flag_to_generated_after_install_libraries(Json& manifest)
{
    auto* libraries = find_member(manifest, "libraries");
    if (!libraries)
        return;
    for (auto& library : *libraries) {
        if (is_supplied_by_installer(library))
            library[IGNORE_MISSING_URL_KEY] = true;
    }
}

InstallerMetadata parse_installer_metadata(const fs::path& extracted_dir)
{
    auto profile = read_document(extracted_dir / "install_profile.json");
    // The presence of "versionInfo" decides the form. It is looked up in a statement of its own,
    // before the profile is moved into the reader.
    const bool legacy = find_member(profile, "versionInfo") != nullptr;
    return (legacy ? read_legacy_form : read_modern_form)(std::move(profile), extracted_dir);
}

LoaderInstallPlan prepare_installer(const std::string& loader_name, const std::string& loader_version,
                                    const fs::path& work_dir, const PrepareOptions& options)
{
    // Declared outside the try so that the handler can name the step that failed, as in "Failed to
    // extract the installer for forge: ...".
    std::string_view step = "validate the request";
    try {
        // The address is formed first, so an unsupported loader or an unusable id fails before a
        // folder is made or anything is downloaded.
        const auto url = get_installer_url(loader_name, loader_version);
        if (options.minecraft_version)
            require_plain_id(*options.minecraft_version);

        step = "create the workspace";
        LoaderInstallPlan plan{.loader_name = loader_name,
                               .loader_version = loader_version,
                               .workspace = std::make_shared<TemporaryFolder>(loader_name + "-", work_dir)};
        step = "download the installer";
        download_installer(url, plan.installer_path(), options.progress_callback);
        step = "extract the installer";
        extract_installer(plan.installer_path(), plan.extracted_dir());
        step = "read the installer";
        read_installer(plan, options.minecraft_version);
        return plan;
    } catch (const std::exception& error) {
        // After a stop request this throws first, so the caller sees a stop and not a failed
        // installation. It has to come before the error is wrapped.
        this_worker::throw_if_stopped();
        throw LoaderInstallError(fmt::format("Failed to {} for {}: {}", step, loader_name, error.what()));
    }
}

} // namespace brackwood::forge_like
