#include "core_lib/game/version_info.hpp"

#include "core_lib/common/files.hpp"
#include "core_lib/common/http.hpp"
#include "core_lib/log/logger.hpp"

#include <mutex>

namespace brackwood {

namespace {

constexpr const char* NO_DOWNLOADS = R"(No downloads section available in version manifest. ("downloads"))";

const Json& legacy_java_version()
{
    static const Json VERSION{{"component", "jre-legacy"}, {"majorVersion", 8}};
    return VERSION;
}

void require_object(const Json& data)
{
    if (!data.is_object())
        throw ValueError("Version manifest must be an object");
}

void require_section(bool present, const char* message)
{
    if (!present)
        throw VersionDataKeyNotFoundException(message);
}

bool is_listed_version(const Json& entry)
{
    return filled_text_at(entry, "id") && filled_text_at(entry, "url");
}

/// One line of ASCII, with a blank after each separator. A text's own line breaks are escaped, so they stay. The line
/// breaks go in place, as the root manifest may run to tens of megabytes and each copy of its text costs as much again.
/// The blanks would take a compact answer near the limit of one past what the cache reads back, so such a document
/// goes without them.
std::string stored_form(const Json& document)
{
    auto text = document.dump(0, ' ', true, Json::error_handler_t::replace);
    std::size_t kept = 0;
    for (const char c : text) {
        if (c != '\n')
            text[kept++] = c;
        else if (kept > 0 && text[kept - 1] == ',')
            text[kept++] = ' ';
    }
    text.resize(kept);
    if (text.size() <= MAX_BYTES_IN_MEMORY)
        return text;
    text = {};
    return document.dump(-1, ' ', true, Json::error_handler_t::replace);
}

/// Writes `payload` in place of `dest`, and keeps it only if its digest is `sha1`. What the cache would refuse to read
/// back is never written, as it would leave nothing to go on offline.
void store(const std::string& payload, const fs::path& dest, const std::optional<std::string>& sha1)
{
    if (payload.size() > MAX_BYTES_IN_MEMORY)
        throw ValueError(
            fmt::format("The version manifest would take {} bytes stored, more than the {} MiB that is read "
                        "back",
                        payload.size(), MAX_BYTES_IN_MEMORY >> 20U));
    StagedFile staged(dest, fmt::format(".{}.tmp", generate_random_suffix()));
    auto file = staged.create();
    file.write(payload);
    file.sync();
    file.close();
    if (sha1) {
        if (const auto actual = digest_of_file(staged.path()); actual != *sha1)
            throw HashMismatchException("sha1", actual, *sha1, posix_path(dest));
    }
    staged.commit();
}

void reporting_failure_to_save(const fs::path& dest, const std::function<void()>& save)
{
    fs::create_directories(fs::absolute(dest).parent_path());
    try {
        save();
    } catch (const std::exception& error) {
        core_logger.exception(error.what());
        std::throw_with_nested(
            VersionManifestSaveException(fmt::format("Error saving version manifest:\n{}", error.what())));
    }
}

/// Saves a document that has been read already without reading its text again.
void save_read_document(const Json& manifest, const std::string& text, const fs::path& dest,
                        const std::optional<std::string>& sha1)
{
    reporting_failure_to_save(dest, [&] {
        require_object(manifest);
        store(text, dest, sha1);
    });
}

void save_read_document(const Json& manifest, const fs::path& dest, const std::optional<std::string>& sha1)
{
    reporting_failure_to_save(dest, [&] {
        require_object(manifest);
        store(stored_form(manifest), dest, sha1);
    });
}

void validate_fetched(const Json& document, const std::optional<std::string>& target_version)
{
    if (!document.is_object())
        throw ValueError("Manifest is invalid after parsing or fetching.");
    validate_version_manifest(document, target_version);
}

const char* core_name(bool is_server)
{
    return is_server ? "server" : "client";
}

void warn_once_of_missing_sha1()
{
    static std::once_flag warned;
    std::call_once(warned, [] { std::fputs("Core file sha1 is None. This may cause security issues.\n", stderr); });
}

} // namespace

FetchedManifest fetch_specific_version_manifest(const Json& version_manifest, std::string_view spec_version)
{
    const auto source = get_specific_version_manifest_url_and_hash(version_manifest, spec_version);
    try {
        return {fetch_bytes(source.url), source.sha1};
    } catch (const HttpError& error) {
        std::throw_with_nested(VersionManifestFetchException(
            fmt::format("Failed to fetch version manifest URL: {}\n{}", source.url, error.what())));
    }
}

void validate_version_manifest(const Json& data, const std::optional<std::string>& version_id)
{
    require_object(data);
    if (!version_id) {
        const Json& versions = member(data, "versions");
        if (!versions.is_array() || !std::all_of(versions.begin(), versions.end(), is_listed_version))
            throw ValueError("Root manifest must contain a valid versions list");
        return;
    }
    // Plugins and the player read the version alone; why it is refused goes to the log.
    const auto invalid = [&](std::string_view reason) {
        core_logger.warning("Invalid manifest for version {}: {}", *version_id, reason);
        return ValueError("Invalid manifest for version " + *version_id);
    };
    if (text_at(data, "id") != version_id)
        throw invalid("it is the document of another version");
    if (!filled_text_at(data, "mainClass") && !filled_text_at(data, "inheritsFrom"))
        throw invalid("it has neither a mainClass nor an inheritsFrom");
}

Json save_version_manifest(const std::string& manifest, const fs::path& dest, const std::optional<std::string>& sha1)
{
    Json document;
    reporting_failure_to_save(dest, [&] { document = parse_json(manifest); });
    save_read_document(document, manifest, dest, sha1);
    return document;
}

Json save_version_manifest(const Json& manifest, const fs::path& dest, const std::optional<std::string>& sha1)
{
    save_read_document(manifest, dest, sha1);
    return manifest;
}

// Each document is read once and its text dropped before it is copied: a root manifest near the limit of an answer
// takes some hundred megabytes once read.
Json fetch_and_save_version_manifest(const fs::path& dest, const std::optional<std::string>& target_version,
                                     const Json* root_manifest)
{
    Json fetched_root = root_manifest ? Json() : get_version_manifest();
    const Json& root = root_manifest ? *root_manifest : fetched_root;
    if (target_version.value_or("").empty()) {
        validate_fetched(root, target_version);
        save_read_document(root, dest, std::nullopt);
        return root_manifest ? *root_manifest : std::move(fetched_root);
    }
    const auto [bytes, sha1] = fetch_specific_version_manifest(root, *target_version);
    auto document = parse_json(bytes);
    validate_fetched(document, target_version);
    save_read_document(document, bytes, dest, sha1);
    return document;
}

Json default_java_version()
{
    return legacy_java_version();
}

Json UsefulPart::full_args() const
{
    return arguments.empty() ? Json(legacy_game_args.value_or("")) : arguments;
}

UsefulPart find_useful_part_in_specific_version_manifest(const Json& spec_version_manifest,
                                                         const Json* failback_java_version)
{
    const Json& document = spec_version_manifest;
    const Json& fallback = failback_java_version ? *failback_java_version : legacy_java_version();
    const auto main_class = text_at(document, "mainClass");
    UsefulPart part{
        .arguments = object_at(document, "arguments"),
        .asset_index = object_at(document, "assetIndex"),
        .downloads = object_at(document, "downloads"),
        .java_version = member(document, "javaVersion").is_null() ? fallback : object_at(document, "javaVersion"),
        .libraries = array_at(document, "libraries"),
        .main_class = main_class.value_or(""),
        .legacy_game_args = text_at(document, "minecraftArguments"),
    };

    require_section(is_truthy(part.arguments) || filled_text_at(document, "minecraftArguments"),
                    R"(No version manifest available in version manifest. ("arguments" or "minecraftArguments"))");
    require_section(is_truthy(part.asset_index),
                    R"(No asset index section available in version manifest. ("assetIndex"))");
    require_section(is_truthy(part.downloads), NO_DOWNLOADS);
    require_section(is_truthy(part.java_version),
                    R"(No java version section available in version manifest. ("javaVersion"))");
    require_section(is_truthy(part.libraries), R"(No libraries section available in version manifest. ("libraries"))");
    require_section(main_class.has_value(), R"(No main class section available in version manifest. ("mainClass"))");
    return part;
}

RemoteFile get_core_file_download_url_and_hash(const Json& version_manifest, bool is_server)
{
    const Json& downloads = object_at(version_manifest, "downloads");
    require_section(!downloads.empty(), NO_DOWNLOADS);

    const Json& entry = object_at(downloads, core_name(is_server));
    if (entry.empty()) {
        const auto message =
            fmt::format("No target core section available in version manifest. Wants: {}", core_name(is_server));
        core_logger.debug("{}", message);
        throw VersionDataKeyNotFoundException(message);
    }
    const auto url = text_at(entry, "url");
    require_section(url.has_value(), "Core file url is None.\n");
    const auto sha1 = text_at(entry, "sha1");
    if (!sha1)
        warn_once_of_missing_sha1();
    return {*url, sha1};
}

FileObject download_core_file(const Json& manifest, const fs::path& destination, const CoreDownloadOptions& options)
{
    const auto [url, sha1] = get_core_file_download_url_and_hash(manifest, options.is_server);
    fs::create_directories(fs::absolute(destination).parent_path());
    // An empty digest checks no more than a missing one.
    if (sha1.value_or("").empty()) {
        require_section(!options.verify_hash || !options.raise_for_null_hash, "Core file expected hash is missing.");
        core_logger.warning("Client has no sha1.");
    }

    // A body that goes on past the size stops there.
    const auto size = size_at(object_at(object_at(manifest, "downloads"), core_name(options.is_server)), "size");
    FileObject file(destination, {.url = url, .sha1 = sha1, .size = size});
    if (options.verify_hash && is_file(destination) && file.verify_sha1())
        core_logger.info("Client existed and sha1 matches.");
    else
        download_file(file, {.progress_callback = options.progress_callback, .verify_hash = options.verify_hash});
    return file;
}

bool check_core_file_exists_and_verify(const Json& manifest, const fs::path& core_file_path,
                                       const CoreCheckOptions& options)
{
    const Json& downloads = find_useful_part_in_specific_version_manifest(manifest).downloads;
    if (!is_file(core_file_path)) {
        core_logger.warning(R"(Core file "{}" does not exist.)", core_file_path.generic_string());
        return false;
    }

    const char* name = core_name(options.is_server);
    const Json& entry = object_at(downloads, name);
    if (entry.empty())
        throw VersionDataKeyNotFoundException(fmt::format("Core file data is missing for {} in the manifest.", name));
    const Json& expected = member(entry, options.algorithm);
    if (!is_truthy(expected) && options.hash_required)
        throw VersionDataKeyNotFoundException(fmt::format("Hash is missing for {} in the manifest.", name));
    const auto algorithm = hash_algorithm_named(options.algorithm);
    if (!algorithm)
        throw UnsupportedHashAlgorithmException(
            fmt::format(R"(Provided hash algorithm "{}" is not supported.)", options.algorithm));

    if (!is_truthy(expected) || FileObject(core_file_path).verify(*algorithm, display_text(expected)))
        return true;
    core_logger.warning(R"(Core file "{}" hash is different from manifest expected.)", core_file_path.generic_string());
    return false;
}

} // namespace brackwood
