#include "manager/game/available_versions.hpp"

#include "core_lib/game/version_list.hpp"
#include "core_lib/log/logger.hpp"
#include "manager/game/version_document.hpp"

#include <set>

namespace brackwood {

namespace {

std::string type_of(const Json& version)
{
    return filled_text_at(version, "type").value_or("custom");
}

AvailableVersion vendor_version(const Json& entry)
{
    const auto id = text_at(entry, "id").value_or("");
    return {.id = id, .display_name = "Minecraft " + id, .version_type = type_of(entry), .source = "vanilla"};
}

AvailableVersion alias_version(const std::string& alias, const std::string& display_name)
{
    return {.id = alias,
            .display_name = display_name,
            .version_type = alias == SNAPSHOT_ALIAS ? "snapshot" : "release",
            .source = "vanilla"};
}

AvailableVersion installed_version(const Json& document)
{
    require_readable_identity(document);
    const auto id = text_at(document, "id").value_or("");
    const auto parent = parent_of(document);
    return {.id = id,
            .display_name = parent.empty() ? id : id + " - Minecraft " + parent,
            .version_type = type_of(document),
            .source = parent.empty() ? "custom" : "modded",
            .inherits_from = text_at(document, "inheritsFrom")};
}

/// Sorted, and empty for what is no readable folder.
std::set<fs::path> entries_of(const fs::path& folder)
{
    std::set<fs::path> entries;
    std::error_code error;
    for (fs::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error))
        entries.insert(entry->path());
    return entries;
}

std::vector<AvailableVersion> installed_versions(const fs::path& versions_dir)
{
    std::vector<AvailableVersion> versions;
    for (const auto& folder : entries_of(versions_dir)) {
        for (const auto& file : entries_of(folder)) {
            if (file.extension() != ".json")
                continue;
            try {
                versions.push_back(installed_version(read_json_file(file)));
            } catch (const std::exception& error) {
                main_logger.warning("Unable to read local version manifest {}: {}", file, error.what());
            }
        }
    }
    return versions;
}

} // namespace

std::vector<AvailableVersion> available_versions(const Json& root_manifest, const fs::path& versions_dir)
{
    std::vector<AvailableVersion> versions;
    std::set<std::string> listed;
    const auto add = [&](AvailableVersion version) {
        if (!version.id.empty() && listed.insert(version.id).second)
            versions.push_back(std::move(version));
    };

    for (const auto& entry : array_at(root_manifest, "versions"))
        add(vendor_version(entry));
    for (const auto& [alias, display_name] : LATEST_VERSION_ALIASES)
        add(alias_version(alias, display_name));
    for (auto& version : installed_versions(versions_dir))
        add(std::move(version));
    return versions;
}

} // namespace brackwood
