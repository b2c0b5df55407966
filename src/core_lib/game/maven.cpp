/*
 * Splits Maven coordinates into their parts and builds file names, repository paths and addresses
 * from them. Paths on disk and addresses come from the same formatting, so they agree for a given
 * coordinate. Strict parsing throws on bad input, while the relative-path variant logs a warning
 * and returns nothing.
 */
#include "core_lib/game/maven.hpp"

#include "core_lib/common/qstring.hpp"
#include "core_lib/log/logger.hpp"

#include <QRegularExpression>
#include <QUrl>

namespace brackwood {

namespace {

/// Absent without three or four parts.
std::optional<MavenCoordinate> split_coordinate(std::string_view text, std::string_view extension)
{
    // Only the number of parts is tested here, so a caller that needs them filled has to check
    // that itself.
    const auto parts = split(text, ':');
    if (parts.size() != 3 && parts.size() != 4)
        return {};
    return MavenCoordinate{.group = parts[0],
                           .artifact = parts[1],
                           .version = parts[2],
                           .classifier = parts.size() == 4 ? std::optional(parts[3]) : std::nullopt,
                           .extension = std::string(extension)};
}

} // namespace

std::string MavenCoordinate::filename() const
{
    return generate_filename_from_maven_coordinate(artifact, version, classifier.value_or(""), extension);
}

std::string MavenCoordinate::repo_path() const
{
    return generate_repo_path(group, artifact, version, filename());
}

MavenCoordinate parse_maven_coordinate(std::string_view value, std::string_view default_extension)
{
    const auto text = trim(value);
    // The extension is cut off before the colons are split: `g:a:1:c@zip` gives classifier `c` and
    // extension `zip`. Without an "@", `substr(0, npos)` takes the whole text, and an "@" with
    // nothing after it falls back to the default.
    const auto at = text.find('@');
    const auto extension = at == std::string::npos ? "" : text.substr(at + 1);
    const auto coordinate = split_coordinate(text.substr(0, at), extension.empty() ? default_extension : extension);
    if (!coordinate)
        throw ValueError("Invalid maven coordinate " + text);
    // The classifier is not tested, because `filename` treats an empty one like an absent one.
    if (coordinate->group.empty() || coordinate->artifact.empty() || coordinate->version.empty())
        throw ValueError("Coordinate key can not be empty: " + single_quoted(text));
    return *coordinate;
}

std::optional<MavenVersion> convert_maven_version(std::string_view version)
{
    auto parts = split(version, '.');
    if (parts.size() == 1)
        return {};
    // Padding at the front turns `1.20` into {0, 1, 20}. It also ensures the three entries that
    // the loop below reads; parts after the third are ignored.
    if (parts.size() == 2)
        parts.insert(parts.begin(), "0");
    if (parts.size() > 3)
        core_logger.debug("Found version tag: {}", version);

    MavenVersion numbers{};
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        // One part that is no number makes the whole result absent, not partly filled.
        const auto number = parse_integer(parts[i]);
        if (!number)
            return {};
        numbers[i] = *number;
    }
    return numbers;
}

std::string generate_filename_from_maven_coordinate(std::string_view artifact, std::string_view version,
                                                    std::string_view classifier, std::string_view extension)
{
    // `a`, `1`, `natives-linux` and `jar` give `a-1-natives-linux.jar`; without a classifier its
    // hyphen goes too, giving `a-1.jar`.
    return fmt::format("{}-{}{}{}.{}", artifact, version, classifier.empty() ? "" : "-", classifier, extension);
}

std::string generate_repo_path(std::string_view group, std::string_view artifact, std::string_view version,
                               std::string_view filename)
{
    // Only the group's dots become folders: `org.x`, `a` and `1.2` give `org/x/a/1.2/`, followed
    // by the file name.
    return fmt::format("{}/{}/{}/{}", replace_all(group, ".", "/"), artifact, version, filename);
}

std::string generate_repo_url(std::string_view maven_url, const MavenCoordinate& coordinate)
{
    return fmt::format("{}{}{}", maven_url, maven_url.ends_with('/') ? "" : "/", coordinate.repo_path());
}

bool is_complete_maven_url(std::string_view url, const MavenCoordinate& coordinate)
{
    // Captures the path without host, query or fragment. Any other scheme captures nothing, so the
    // answer is false.
    static const QRegularExpression ADDRESS("^(?i)https?:(?://[^/?#]*)?([^?#]*)");
    const auto match = ADDRESS.match(to_qt(url));
    const auto path = to_std(QUrl::fromPercentEncoding(match.captured(1).toUtf8()));
    // The leading slash makes the match begin at a folder name, so `/xg/a/1/a-1.jar` does not pass
    // for group `g`. Decoding first lets `%2B` match a "+" in a version.
    return replace_all(path, "\\", "/").ends_with("/" + coordinate.repo_path());
}

std::optional<std::string> generate_relative_path_by_maven_coordinate(std::string_view maven_coordinate,
                                                                      const RelativePathOptions& options)
{
    auto coordinate = split_coordinate(maven_coordinate, options.extension);
    if (!coordinate) {
        core_logger.warning("Unsupported maven coordinate '{}'", maven_coordinate);
        return {};
    }
    // `extra` replaces a classifier already there: `g:a:1:c` with `d` and extension `jar` gives
    // `g/a/1/a-1-d.jar`.
    if (!options.extra.empty())
        coordinate->classifier = options.extra;
    return coordinate->repo_path();
}

} // namespace brackwood
