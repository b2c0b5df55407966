/*
 * Serves the Quilt loader through the Fabric client: four of the five public functions pass their
 * arguments straight on, and only the loader list does work of its own. There, each build's
 * version text is parsed into a number that sorts, unreadable builds are dropped with a warning,
 * and the rest come back newest first. When none is left, the caller gets an exception and not an
 * empty list.
 */
#include "core_lib/game/mod/quilt.hpp"

#include "core_lib/log/logger.hpp"

#include <QRegularExpression>

#include <map>

namespace brackwood::quilt {
namespace {

// The order of the enumerators is the sort order, because the comparison of `BuildNumber` uses it.
enum class Maturity { Alpha, Beta, Candidate, Release };

/// Orders as 0.9.0 < 0.10.0-beta.9 < 0.10.0-beta.10 < 0.10.0-pre.1 < 0.10.0.
struct BuildNumber {
    // Vectors compare element by element and a shorter prefix is less, so {0, 10} and {0, 10, 0}
    // would count as different releases if the zeros stayed.
    std::vector<qlonglong> release; ///< Without trailing zeros.
    Maturity maturity = Maturity::Release;
    qlonglong preview = 0;

    // Compares the members in the order of their declaration, so moving one changes how builds
    // sort.
    auto operator<=>(const BuildNumber&) const = default;
};

Maturity maturity_of(const QString& tag)
{
    if (tag.isEmpty())
        return Maturity::Release;
    if (tag.startsWith('a'))
        return Maturity::Alpha;
    return tag.startsWith('b') ? Maturity::Beta : Maturity::Candidate;
}

std::optional<BuildNumber> read_build_number(const std::string& version)
{
    // Knows lower case only, hence the `to_lower` below. A "+" suffix is matched but not captured,
    // so builds that differ only there compare as equal.
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(
        R"(v?(\d+(?:\.\d+)*)(?:[-_.]?(alpha|a|beta|b|preview|pre|rc|c)[-_.]?(\d*))?(?:\+[-_.a-z\d]+)?)"));
    const auto match = pattern.match(QString::fromStdString(to_lower(version)));
    if (!match.hasMatch())
        return std::nullopt;

    // A tag without a number gets preview 0: "0.10.0-beta" sorts just before "0.10.0-beta.1".
    BuildNumber number{.maturity = maturity_of(match.captured(2)), .preview = match.captured(3).toLongLong()};
    for (const auto& part : match.captured(1).split('.'))
        number.release.push_back(part.toLongLong());
    // "0.0.0" ends as an empty list, so the emptiness test has to come before `back()`.
    while (!number.release.empty() && number.release.back() == 0)
        number.release.pop_back();
    return number;
}

} // namespace

std::string get_full_version_string(const std::string& version, const std::string& loader_version,
                                    const std::string& loader_name)
{
    return fabric::get_full_version_string(version, loader_version, loader_name);
}

Json fetch_quilt_versions(const std::string& url, std::chrono::milliseconds timeout)
{
    return fabric::fetch_fabric_versions(url, timeout);
}

fabric::VersionSupport is_version_supported_and_stable(const std::string& target_version, const std::string& url,
                                                       std::chrono::milliseconds timeout)
{
    return fabric::is_version_supported_and_stable(target_version, url, timeout);
}

std::vector<Json> get_version_support_loader_list(const std::string& target_version,
                                                  const std::string& loader_version_url,
                                                  std::chrono::milliseconds timeout)
{
    // A multimap, as "0.10" and "0.10.0" give equal keys and both builds must stay; equal ones
    // keep the service's order.
    std::multimap<BuildNumber, Json, std::greater<>> newest_first;
    for (auto& build : fabric::get_version_support_loader_list(target_version, loader_version_url, timeout, "quilt")) {
        const auto version = text_at(build, "version").value_or("");
        if (auto number = read_build_number(version))
            newest_first.emplace(std::move(*number), std::move(build));
        else
            core_logger.warning("Skipping unreadable quilt version: {}", version);
    }
    if (newest_first.empty())
        throw LoaderUnsupportedSpecificVersion("quilt", target_version);

    std::vector<Json> builds;
    for (auto& [number, build] : newest_first)
        builds.push_back(std::move(build));
    return builds;
}

Json get_loader_manifest_from_loader_data(const std::string& target_version, const Json& loader_data,
                                          const std::string& loader_manifest_url, std::chrono::milliseconds timeout)
{
    return fabric::get_loader_manifest_from_loader_data(target_version, loader_data, loader_manifest_url, timeout);
}

} // namespace brackwood::quilt
