/*
 * Lists the Forge and NeoForge builds for a game version and forms the coordinate and address of a
 * build's installer. The ids come from a Maven metadata document; a splitter then turns each id
 * into a game version and a build, and the ids whose game version equals the wanted one are kept.
 * Forge writes the game version into the id, while for NeoForge it has to be worked out from the
 * numbers.
 */
#include "core_lib/game/mod/forge_like.hpp"

#include "core_lib/common/confine.hpp"
#include "core_lib/common/qstring.hpp"
#include "core_lib/game/mod/rules.hpp"
#include "core_lib/log/logger.hpp"

#include <QXmlStreamReader>

namespace brackwood::forge_like {
namespace {

/// NeoForge numbers its builds after the game, and began with 1.20.
constexpr int FIRST_NEOFORGE_MAJOR = 20;

// The public functions that take a loader's name call this first, because they then treat whatever
// is not "forge" as NeoForge, or look the name up in a table.
void require_forge_like(const std::string& loader_name)
{
    if (!is_one_of(loader_name, FORGE_LIKE_LOADERS))
        throw ValueError(fmt::format("Unsupported loader: {}", loader_name));
}

std::pair<std::string, std::string> split_forge_version(const std::string& version)
{
    // The first dash divides the id, so later ones stay in the build: "1.7.10_pre4-10.12.2-new"
    // gives "1.7.10-pre4" and "10.12.2-new". An id with nothing before or after that dash throws.
    const auto dash = version.find('-');
    if (dash == 0 || dash == std::string::npos || dash + 1 == version.size() || !is_plain_name(version))
        throw ValueError(fmt::format("Invalid Forge version: {}", version));
    return {replace_all(version.substr(0, dash), "_", "-"), version.substr(dash + 1)};
}

/// The game writes 1.21 for 1.21.0.
std::string game_release(const std::string& major, const std::string& minor, const std::string& patch)
{
    return patch == "0" ? fmt::format("{}.{}", major, minor) : fmt::format("{}.{}.{}", major, minor, patch);
}

std::optional<std::string> neoforge_game_version(const std::string& version)
{
    if (!is_plain_name(version))
        return std::nullopt;
    // A suffix is cut off before the numbers are split: "21.1.72-beta" leaves 21, 1 and 72.
    const auto numbers = split(version.substr(0, version.find_first_of("-+")), '.');
    // A leading 0 marks a build for a game version that is not a plain release; the middle part is
    // that version's name, as "25w14a" in "0.25w14a.3-beta". It is tested before the digits check
    // below, which would refuse such a name.
    if (numbers.size() == 3 && numbers[0] == "0" && !numbers[1].empty() && is_digits(numbers[2]))
        return numbers[1];
    if (!std::ranges::all_of(numbers, is_digits) || parse_integer(numbers[0]) < FIRST_NEOFORGE_MAJOR)
        return std::nullopt;
    // With three numbers the game's leading "1." is left out and the last number is the build:
    // "20.4.237" gives "1.20.4", and "21.0.10" gives "1.21".
    if (numbers.size() == 3)
        return game_release("1", numbers[0], numbers[1]);
    if (numbers.size() != 4)
        return std::nullopt;

    const auto release = game_release(numbers[0], numbers[1], numbers[2]);
    const auto tag = version.find('+');
    return tag == std::string::npos ? release : fmt::format("{}-{}", release, version.substr(tag + 1));
}

/// Moves the reader into the next child element of that name.
bool enter_child(QXmlStreamReader& xml, QStringView name)
{
    // The search goes on from where the reader stands and ends at the parent's closing tag. Other
    // children are skipped whole, so a deeper element of the same name does not match. For a
    // repeated call to find the next sibling, the element found before must have been read to its
    // end, as `readElementText` does.
    while (xml.readNextStartElement()) {
        if (xml.name() == name)
            return true;
        xml.skipCurrentElement();
    }
    return false;
}

/// Absent when the document has no list of versions.
std::optional<std::vector<std::string>> read_version_ids(QXmlStreamReader& xml)
{
    if (!xml.readNextStartElement() || !enter_child(xml, u"versioning") || !enter_child(xml, u"versions"))
        return std::nullopt;

    std::vector<std::string> ids;
    while (enter_child(xml, u"version")) {
        auto id = trim(to_std(xml.readElementText(QXmlStreamReader::SkipChildElements)));
        if (id.empty())
            core_logger.warning("Skipping an empty version ID.");
        else
            ids.push_back(std::move(id));
    }
    return ids;
}

} // namespace

std::pair<std::string, std::string> split_forge_like_version(const std::string& version, const std::string& loader_name)
{
    require_forge_like(loader_name);
    if (loader_name == "forge")
        return split_forge_version(version);
    if (const auto game_version = neoforge_game_version(version))
        return {*game_version, version};
    throw ValueError(fmt::format("Unsupported NeoForge version: {}", version));
}

std::vector<std::string> fetch_forge_versions(const std::string& forge_metadata_url, std::chrono::milliseconds timeout)
{
    const auto response = ask_loader_service(forge_metadata_url, timeout);
    QXmlStreamReader xml(QByteArray::fromStdString(loader_service_body(forge_metadata_url, response)));
    auto ids = read_version_ids(xml);
    // The list can end well before the document does. Reading the rest brings out an error in the
    // tail, such as a download that was cut short.
    while (!xml.atEnd())
        xml.readNext();

    // This comes before the test of `ids`, since malformed XML can also leave the list absent and
    // would then be reported as a missing section.
    if (xml.hasError()) {
        throw VersionManifestFetchException(
            fmt::format("XML parse error while fetch from {}: {}", forge_metadata_url, xml.errorString()));
    }
    if (!ids)
        throw NoSpecifiedVersionKeyException(fmt::format("No versions section in {}", forge_metadata_url));
    if (ids->empty())
        throw NoSpecifiedVersionKeyException(fmt::format("No version is listed in {}", forge_metadata_url));
    return std::move(*ids);
}

std::vector<std::string> get_version_support_loader_list(const std::string& target_version,
                                                         const BuildListOptions& options)
{
    std::vector<std::string> builds;
    for (auto& id : fetch_forge_versions(options.forge_metadata_url, options.timeout)) {
        // The try covers one id, so an unreadable one costs just itself. The fetch runs outside
        // it, and its errors reach the caller. The id is moved only after the splitter has read
        // it.
        try {
            if (options.version_splitter(id, options.loader_name).first == target_version)
                builds.push_back(std::move(id));
        } catch (const ValueError& error) {
            core_logger.warning("Skipping unreadable {} version: {}", options.loader_name, error.what());
        }
    }
    if (builds.empty())
        throw LoaderUnsupportedSpecificVersion(options.loader_name, target_version);
    return builds;
}

std::string get_installer_coordinate(const std::string& loader_name, const std::string& version)
{
    require_forge_like(loader_name);
    require_plain_id(version);
    return fmt::format("{}:{}:installer", MOD_LOADER_RULES.at(loader_name).maven, version);
}

std::string get_installer_url(const std::string& loader_name, const std::string& version)
{
    require_forge_like(loader_name);
    return fill_address(loader_name == "forge" ? FORGE_INSTALLER_URL : NEOFORGE_INSTALLER_URL, {{"version", version}});
}

} // namespace brackwood::forge_like
