#include "core_lib/game/version_list.hpp"

#include "core_lib/common/http.hpp"
#include "core_lib/common/qstring.hpp"
#include "core_lib/log/logger.hpp"

#include <QRegularExpression>

namespace brackwood {

namespace {

const Json& versions_of(const Json& version_manifest)
{
    const Json& versions = member(version_manifest, "versions");
    if (!is_truthy(versions))
        throw NoVersionFoundException("No version section available in version manifest.");
    if (!versions.is_array())
        throw TypeError("The versions of a version manifest must be a list.");
    return versions;
}

const Json& field_of(const Json& entry, std::string_view key)
{
    if (!entry.is_object())
        throw TypeError("Each version of a version manifest must be an object.");
    return member(entry, key);
}

const Json& find_version(const Json& version_manifest, std::string_view version_id)
{
    const Json id = version_id;
    for (const Json& entry : versions_of(version_manifest)) {
        if (field_of(entry, "id") == id)
            return entry;
    }
    throw NoSpecifiedVersionKeyException(
        fmt::format("Specified version {} manifest URL not available in version manifest.", version_id));
}

} // namespace

Json get_version_manifest(const std::string& manifest_url, std::chrono::milliseconds timeout)
{
    core_logger.debug("Getting version manifest from {}", manifest_url);
    try {
        return fetch_json(manifest_url, {.timeout = timeout});
    } catch (const HttpError& error) {
        // Nested, so that a caller can tell an answer that was refused from one that never came.
        std::throw_with_nested(VersionManifestFetchException(
            fmt::format("Error getting version manifest from {}: {}", manifest_url, error.what())));
    } catch (const JsonError& error) {
        std::throw_with_nested(VersionManifestFetchException(
            fmt::format("Unable to deserialize response data into dictionary: {}", error.what())));
    }
}

std::string get_latest_version(const Json& version_manifest, bool is_snapshot)
{
    const Json& latest = member(version_manifest, "latest");
    if (!is_truthy(latest))
        throw NoVersionFoundException("No latest version section available in version manifest.");
    if (!latest.is_object())
        throw TypeError("The latest versions of a version manifest must be an object.");
    const auto id = text_at(latest, is_snapshot ? "snapshot" : "release");
    if (!id)
        throw NoSpecifiedVersionKeyException("No latest version available.");
    core_logger.debug("Latest version: {}", *id);
    return *id;
}

std::vector<const Json*> get_all_versions(const Json& version_manifest, const VersionFilter& filter)
{
    const char* default_type = filter.is_snapshot ? "snapshot" : "release";
    const Json type = filter.specified_type.empty() ? default_type : filter.specified_type;

    std::vector<const Json*> entries;
    for (const Json& entry : versions_of(version_manifest)) {
        if (field_of(entry, "type") == type || filter.include_all_type)
            entries.push_back(&entry);
    }
    if (entries.empty())
        throw NoSpecifiedVersionKeyException("No version matches specified type: " + display_text(type));
    return entries;
}

Json get_available_version_types(const Json& version_manifest)
{
    Json types = Json::array();
    for (const Json& entry : versions_of(version_manifest)) {
        if (const Json& type = field_of(entry, "type"); !is_one_of(type, types))
            types.push_back(type);
    }
    return types;
}

std::string get_specific_version_manifest_url(const Json& version_manifest, std::string_view version_id)
{
    const auto url = text_at(find_version(version_manifest, version_id), "url");
    if (!url)
        throw VersionManifestFetchException("Specific version manifest URL not available in version manifest.");
    return *url;
}

RemoteFile get_specific_version_manifest_url_and_hash(const Json& version_manifest, std::string_view version_id)
{
    const Json& entry = find_version(version_manifest, version_id);
    const auto url = text_at(entry, "url");
    if (!url)
        throw VersionManifestFetchException(
            "Specific version manifest URL is None. Is the manifest URL or source correct?");
    const auto sha1 = text_at(entry, "sha1");
    if (!sha1)
        core_logger.debug("Specific version manifest hash not available in version manifest.");
    return {*url, sha1};
}

bool validate_minecraft_version(std::string_view version)
{
    static const QRegularExpression PATTERN(QRegularExpression::anchoredPattern(R"([A-Za-z0-9][A-Za-z0-9._+\-]*)"));
    return PATTERN.match(to_qt(version)).hasMatch();
}

} // namespace brackwood
