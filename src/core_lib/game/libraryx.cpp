/*
 * Fills in the path, address and digests of mod loader libraries under `downloads.artifact`, and
 * removes duplicates by a chosen preference. Both jobs start from the Maven coordinate in `name`,
 * and a missing name or malformed coordinate ends in an exception. Normalising changes only a
 * copy, while deduplication picks among the given records without altering them.
 */
#include "core_lib/game/libraryx.hpp"

#include "core_lib/common/qstring.hpp"
#include "core_lib/game/dotted_version.hpp"
#include "core_lib/game/library.hpp"
#include "core_lib/log/logger.hpp"

#include <QRegularExpression>

namespace brackwood {

namespace {

/// In the order of `LibraryPreference`.
constexpr std::array PREFERENCE_NAMES{"higher_version", "lower_version", "mod_library", "inherits_library"};

// The library's own `url` wins over the default, and may be a repository root or the whole
// address. For `g:a:1` with extension `jar`, a root gets `g/a/1/a-1.jar` appended, while an
// address that already ends that way is kept.
std::string source_of(const Json& library, const MavenCoordinate& coordinate, const std::string& default_maven_url)
{
    if (const auto url = filled_text_at(library, "url"))
        return is_complete_maven_url(*url, coordinate) ? *url : generate_repo_url(*url, coordinate);
    if (default_maven_url.empty())
        throw DependencyException(
            fmt::format("No download source for library '{}'.", display_text(member(library, "name"))));
    return generate_repo_url(default_maven_url, coordinate);
}

bool earlier_one_stays(const std::string& earlier, const std::string& later, LibraryPreference preference)
{
    if (preference == PREFER_BY_HIGHER_VERSION)
        return compare_library_versions(earlier, later) > 0;
    if (preference == PREFER_BY_LOWER_VERSION)
        return compare_library_versions(earlier, later) < 0;
    // The other two preferences act alike here: the caller's order of the libraries decides which
    // one comes last and wins.
    return false;
}

} // namespace

const char* name_of(LibraryPreference preference)
{
    // The enumerator's value is the index, so both lists must change together. `at` throws for a
    // value beyond the names.
    return PREFERENCE_NAMES.at(static_cast<std::size_t>(preference));
}

LibraryPreference library_preference_named(std::string_view name)
{
    for (const auto preference : LIBRARY_PREFER_OPTIONS) {
        if (name == name_of(preference))
            return preference;
    }
    throw ValueError(single_quoted(name) + " is not a valid LibraryPreference");
}

Json normalize_library_to_common_struct(const Json& library, const NormalizeOptions& options)
{
    const auto name = text_at(library, "name");
    if (!name)
        throw VersionDataKeyNotFoundException(
            R"(Provided mod loader version manifest library does not contain key "name".)");
    const auto coordinate = parse_maven_coordinate(*name, options.default_extension);

    Json normalized = library;
    // The reference leads into `normalized`, so the artifact stored through it at the end is part
    // of the returned copy.
    Json& downloads = normalized["downloads"] = object_at(library, "downloads");
    Json artifact = object_at(downloads, "artifact");
    // This must come before the path is filled in, or a library with nothing but natives would
    // seem to have a main jar.
    if (artifact.empty() && has_legacy_natives(library))
        return normalized;

    if (!filled_text_at(artifact, "path"))
        artifact["path"] = coordinate.repo_path();
    // With `ignore_missing_url` set, `source_of` is not called, so a missing address neither
    // throws nor gets filled from the library's `url`.
    if (!filled_text_at(artifact, "url") && !options.ignore_missing_url)
        artifact["url"] = source_of(library, coordinate, options.default_maven_url);
    // Each key is filled separately: an artifact with its own `sha1` can still take `size` from
    // the library. Null counts as absent on both sides.
    for (const char* key : {"sha1", "sha256", "sha512", "md5", "size"}) {
        if (member(artifact, key).is_null() && !member(library, key).is_null())
            artifact[key] = member(library, key);
    }
    downloads["artifact"] = std::move(artifact);
    return normalized;
}

std::string generate_unique_library_key(std::string_view group, std::string_view artifact,
                                        const std::optional<std::string>& classifier,
                                        const std::optional<std::string>& extension,
                                        const std::optional<std::string>& version)
{
    auto key = fmt::format("{}:{}", group, artifact);
    // The version goes before the classifier, unlike in the parameter list. Absent parts leave no
    // gap: `g`, `a`, classifier `c` and extension `jar` give `g:a:c:jar`.
    for (const auto& part : {version, classifier, extension}) {
        if (part)
            key += ":" + *part;
    }
    return key;
}

int compare_library_versions(std::string_view left, std::string_view right)
{
    // Equal texts are settled first, so two copies of `1.0-beta` give 0 instead of an exception.
    if (left == right)
        return 0;
    if (!is_dotted_version(left) || !is_dotted_version(right))
        throw DependencyException(fmt::format("Cannot compare library versions '{}' and '{}'. Use PREFER_MOD_LIBRARY "
                                              "or PREFER_INHERITS_LIBRARY may solve this issue.",
                                              left, right));
    return compare_versions(left, right);
}

std::vector<const Json*> deduplicate_libraries(const Json& libraries, LibraryPreference preference,
                                               std::string_view default_extension)
{
    std::vector<const Json*> survivors;
    // Holds indexes into `survivors`, since its elements may move as it grows.
    std::map<std::string, std::size_t> positions;
    for (const Json& library : libraries) {
        const auto name = filled_text_at(library, "name");
        if (!name)
            throw DependencyException("Library is missing its name.");
        const auto [group, artifact, version, classifier, extension] = parse_maven_coordinate(*name, default_extension);

        // The version is left out, so `g:a:1` and `g:a:2` collide, while a different classifier or
        // extension keeps libraries apart.
        const auto key = generate_unique_library_key(group, artifact, classifier, extension);
        const auto [position, is_new] = positions.emplace(key, survivors.size());
        if (is_new) {
            survivors.push_back(&library);
            continue;
        }
        // A reference to the slot, so a replacement takes over the earlier position. When the last
        // one wins, A1, B, A2 give A2, B.
        const Json*& earlier = survivors[position->second];
        const auto earlier_name = display_text(member(*earlier, "name"));
        core_logger.warning("Duplicate library: {} / {}", earlier_name, *name);
        if (!earlier_one_stays(parse_maven_coordinate(earlier_name).version, version, preference))
            earlier = &library;
    }
    return survivors;
}

SuffixedVersion convert_maven_version_with_extra(std::string_view version)
{
    static const QRegularExpression PATTERN(QRegularExpression::anchoredPattern(R"((\d+(?:\.\d+){1,2})(.*))"));
    const auto match = PATTERN.match(to_qt(version));
    if (!match.hasMatch())
        return {};
    const auto suffix = to_std(match.captured(2));
    return {.base = convert_maven_version(to_std(match.captured(1))),
            .suffix = suffix.empty() ? std::nullopt : std::optional(suffix)};
}

} // namespace brackwood
