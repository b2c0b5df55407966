/*
 * Fetches, checks, saves and reads asset indexes, and decides in which folder a game finds its
 * assets. The version document supplies the address and the digest, and the fetched bytes are
 * checked and parsed before they replace a saved file. Asset ids become paths through one shared
 * name test, used for the saved index and for the virtual folder alike.
 */
#include "core_lib/game/asset_index.hpp"

#include "core_lib/common/confine.hpp"
#include "core_lib/common/files.hpp"
#include "core_lib/common/http.hpp"
#include "core_lib/game/version_info.hpp"
#include "core_lib/log/logger.hpp"

namespace brackwood {

namespace {

std::optional<fs::path> entry_named(const fs::path& folder, std::string_view name)
{
    // On Windows a colon can mark a drive or an alternate data stream, so a name such as `a:b` is
    // refused on every platform.
    return is_plain_name(name) && !contains_text(name, ":") ? try_confine(folder, name) : std::nullopt;
}

Json read_required_index(std::string_view asset_id, const fs::path& assets_dir)
{
    try {
        return read_exist_assets_indexes(asset_id, assets_dir);
    } catch (const std::system_error& error) {
        // Only absence is turned into the manifest error. Other failures, such as a denied read,
        // pass through unchanged.
        if (error.code() != std::errc::no_such_file_or_directory)
            throw;
        throw AssetManifestException(fmt::format("Asset manifest not found in: {} (Index: {})", assets_dir, asset_id));
    }
}

} // namespace

Json FetchedAssetManifest::parsed() const
{
    try {
        return parse_json(bytes);
    } catch (const JsonError& error) {
        throw AssetManifestFetchException(
            fmt::format("Unable to deserialize asset response data into dictionary: {} ", error.what()));
    }
}

FetchedAssetManifest fetch_asset_manifest(const Json& target_version_manifest)
{
    const Json& reference = find_useful_part_in_specific_version_manifest(target_version_manifest).asset_index;
    const auto url = filled_text_at(reference, "url");
    if (!url)
        throw VersionDataKeyNotFoundException("Asset manifest url not found in assetIndex.");
    try {
        // A missing digest becomes an empty text, which the saving step takes as nothing to
        // compare.
        return {fetch_bytes(*url), text_at(reference, "sha1").value_or("")};
    } catch (const HttpError& error) {
        throw AssetManifestFetchException(
            fmt::format("Failed to fetch version manifest URL: {}\n{}", *url, error.what()));
    }
}

Json fetch_and_save_asset_manifest(const Json& target_version_manifest, const fs::path& destination, bool verify_hash)
{
    const auto [bytes, sha1] = fetch_asset_manifest(target_version_manifest);
    if (sha1.empty())
        core_logger.warning("Target version's manifest does not contain asset manifest sha1 hash. ");
    // A bare name such as `5.json` has an empty parent path. Made absolute first, it has the
    // current folder as its parent.
    fs::create_directories(fs::absolute(destination).parent_path());
    try {
        if (const auto actual = digest_of(bytes); verify_hash && !sha1.empty() && actual != sha1)
            throw HashMismatchException("sha1", actual, sha1, posix_path(destination));
        Json index = parse_json(bytes);
        // Writes the bytes as received, not the parsed index written out again, so that the saved
        // file still matches the document's SHA-1 when it is next read.
        replace_file(destination, bytes);
        return index;
    } catch (const std::exception& error) {
        core_logger.exception(error.what());
        // Nesting keeps the first error, such as a hash mismatch, reachable from the one thrown
        // here.
        std::throw_with_nested(
            AssetManifestSaveException(fmt::format("Error saving version manifest:\n{}", error.what())));
    }
}

std::optional<fs::path> saved_index_path(std::string_view asset_id, const fs::path& assets_dir)
{
    return entry_named(assets_dir / "indexes", fmt::format("{}.json", asset_id));
}

Json read_exist_assets_indexes(std::string_view asset_id, const fs::path& assets_dir)
{
    const auto path = saved_index_path(asset_id, assets_dir);
    // A refused id is reported with the same error code as an absent file.
    if (!path)
        throw FileError(std::errc::no_such_file_or_directory, "No asset index is named " + single_quoted(asset_id));
    return read_json_file(*path);
}

std::optional<fs::path> legacy_assets_dir(const Json& asset_manifest, std::string_view asset_id,
                                          const fs::path& assets_dir, const fs::path& launcher_root)
{
    // Tested first, so an index with both flags uses the virtual folder. A refused id throws
    // instead of falling through to the other cases.
    if (is_truthy(member(asset_manifest, "virtual"))) {
        auto folder = entry_named(assets_dir / "virtual", asset_id);
        if (!folder)
            throw AssetManifestException(INVALID_ASSET_DESTINATION);
        return folder;
    }
    if (is_truthy(member(asset_manifest, "map_to_resources")))
        return launcher_root / "resources";
    return {};
}

fs::path find_correct_assets_dir(std::string_view asset_id, const fs::path& assets_dir, const fs::path& launcher_root,
                                 const Json& asset_manifest)
{
    const auto folder_for = [&](const Json& index) {
        // An index that asks for no copies sends the game to the assets folder itself.
        return legacy_assets_dir(index, asset_id, assets_dir, launcher_root).value_or(assets_dir);
    };
    return is_truthy(asset_manifest) ? folder_for(asset_manifest)
                                     : folder_for(read_required_index(asset_id, assets_dir));
}

} // namespace brackwood
