/*
 * Finds which objects and named copies of an asset index are absent or damaged, downloads the
 * objects and then makes the copies. The index is first read into entries, whose hash gives both
 * the path and the address of an object. A pool checks the entries, and the results are gathered
 * once it has finished. Copies come after the downloads because each is taken from its object.
 * Completing and merely checking the assets share this collection step, but differ in the saved
 * index they accept: the first can insist on the document's SHA-1, the second takes a readable
 * index of any revision.
 */
#include "core_lib/game/asset.hpp"

#include "core_lib/common/confine.hpp"
#include "core_lib/common/files.hpp"
#include "core_lib/common/pool.hpp"
#include "core_lib/game/version_info.hpp"
#include "core_lib/log/logger.hpp"

namespace brackwood {

namespace {

/// One member of an index's `objects`.
struct AssetEntry {
    // Views the key that the entry was read from, so the index must outlive the entry.
    std::string_view name;
    std::string hash;
    std::optional<std::uintmax_t> size;

    fs::path object_path(const fs::path& assets_dir) const
    {
        // The folder is the first two characters of the hash: `ab12...` is kept at
        // `objects/ab/ab12...`.
        return assets_dir / fmt::format("objects/{:.2}/{}", hash, hash);
    }

    FileObject object(const fs::path& assets_dir) const
    {
        auto url = fmt::format(fmt::runtime(MOJANG_RESOURCE_ENDPOINT), fmt::arg("beginning", hash.substr(0, 2)),
                               fmt::arg("hash", hash));
        return FileObject(object_path(assets_dir), {.url = std::move(url), .sha1 = hash, .size = size});
    }
};

/// The hash becomes part of a path and of an address, so nothing else may pass for one.
std::optional<std::string> hash_of(const Json& entry)
{
    auto hash = text_at(entry, "hash");
    // `isxdigit` is defined only for the values of an unsigned char and EOF, so the lambda takes
    // an unsigned char instead of a plain char, which may be negative.
    const auto is_hex = [](unsigned char digit) { return std::isxdigit(digit) != 0; };
    // A SHA-1 is 40 hex digits. Since separators and dots fail the test, the hash stays a single
    // path component.
    return hash && hash->size() == 40 && std::ranges::all_of(*hash, is_hex) ? hash : std::nullopt;
}

AssetEntry read_entry(std::string_view name, const Json& entry)
{
    auto hash = hash_of(entry);
    if (!hash)
        throw AssetDataKeyNotFoundException("Asset that inside assets section (objects) missing hash.");
    return {.name = name, .hash = std::move(*hash), .size = integer_at(entry, "size")};
}

const Json& objects_of(const Json& index)
{
    const Json& objects = object_at(index, "objects");
    // An empty list throws as well, so an index that lists nothing cannot pass for one whose
    // assets are all present.
    if (objects.empty())
        throw AssetDataKeyNotFoundException("Assets section (objects) not found in asset manifest.");
    return objects;
}

fs::path copy_destination(const fs::path& folder, std::string_view name)
{
    const auto destination = try_confine(folder, name);
    // This is stricter than confinement: `a/../b` stays inside the folder and is still refused.
    // Backslashes are turned first, so `a\..\b` is refused on every platform.
    if (!destination || is_one_of("..", split(replace_all(name, "\\", "/"), '/')))
        throw AssetManifestException(INVALID_ASSET_DESTINATION);
    return *destination;
}

bool holds_asset(const fs::path& path, const AssetEntry& entry, bool no_hash_check)
{
    if (!is_file(path))
        return false;
    // The size stands in for the digest only when the index gives one. An entry without a size is
    // hashed even under `no_hash_check`.
    return no_hash_check && entry.size ? fs::file_size(path) == *entry.size : digest_of_file(path) == entry.hash;
}

struct AssetCheck {
    bool object_missing = false;
    // Where the copy belongs. Absent both when no copies are wanted and when the copy is already
    // good.
    std::optional<fs::path> missing_copy;
};

// Judges the object and its copy separately, since a good copy says nothing about the object. It
// runs on pool threads, so it returns its findings instead of adding them to a shared list.
AssetCheck check_asset(const AssetEntry& entry, const fs::path& assets_dir, const std::optional<fs::path>& copies_dir,
                       bool no_hash_check)
{
    AssetCheck check{.object_missing = !holds_asset(entry.object_path(assets_dir), entry, no_hash_check)};
    if (!check.object_missing)
        core_logger.debug("Asset hash {} (Aka {}) already exists.{}", entry.hash, entry.name,
                          no_hash_check ? " (no_hash_check=True)" : "");
    if (copies_dir) {
        // A name with a bad destination throws here, even when its object is intact.
        if (auto copy = copy_destination(*copies_dir, entry.name); !holds_asset(copy, entry, no_hash_check))
            check.missing_copy = std::move(copy);
    }
    return check;
}

bool is_copy_current(const LegacyAsset& asset, bool no_hash_check)
{
    if (!is_file(asset.destination))
        return false;
    // A size that is absent never equals a number, so without one the copy is made again.
    if (no_hash_check)
        return fs::file_size(asset.destination) == asset.size;
    return digest_of_file(asset.destination) == asset.file.expected_sha1;
}

// Needs the object in place, so it must run after the downloads. An object that is absent or fails
// its digest is logged and skipped rather than thrown, which lets the other copies go on when
// missing files are allowed.
void make_legacy_copy(const LegacyAsset& asset, bool no_hash_check)
{
    const auto& target = asset.file.path();
    if (target.empty() || asset.destination.empty())
        throw ValueError("Legacy asset missing target or destination key.");

    // An object without an expected digest, or any object under `no_hash_check`, needs only to
    // exist to be copied.
    const auto sha1 = asset.file.expected(HashAlgorithm::Sha1);
    if (!is_file(target) || (!no_hash_check && !sha1.empty() && digest_of_file(target) != sha1)) {
        core_logger.warning("Target asset {} not found.", target);
    } else if (is_copy_current(asset, no_hash_check)) {
        core_logger.debug("Asset {} already exists.{}", target, no_hash_check ? " (no_hash_check=True)" : "");
    } else {
        replace_with_copy_in_room(target, asset.destination, {.sync = false});
        core_logger.debug("Created: {}", asset.destination);
    }
}

/// Where a version's index is saved, and what it should hold.
struct IndexReference {
    std::string id;
    fs::path path;
    std::optional<std::string> sha1;
};

// The id becomes a file name, so a missing or refused one throws before an index is read or
// fetched.
IndexReference index_of(const Json& manifest, const fs::path& assets_dir)
{
    const Json& reference = find_useful_part_in_specific_version_manifest(manifest).asset_index;
    const auto id = filled_text_at(reference, "id");
    if (!id)
        throw VersionDataKeyNotFoundException("Asset ID is missing.");
    const auto path = saved_index_path(*id, assets_dir);
    if (!path)
        throw AssetManifestException(INVALID_ASSET_DESTINATION);
    return {*id, *path, filled_text_at(reference, "sha1")};
}

/// Absent when only a new download can help.
std::optional<Json> read_usable_index(const fs::path& path, const std::optional<std::string>& sha1)
{
    try {
        const auto bytes = read_file(path);
        // The digest is taken from the same bytes that are parsed below, so the file cannot change
        // between the check and its use. Without a `sha1` the comparison is left out.
        if (sha1 && digest_of(bytes) != sha1)
            return {};
        Json index = parse_json(bytes);
        const Json& objects = object_at(index, "objects");
        // One entry without a valid hash spoils the whole index. Accepted here, it would make
        // `read_entry` throw later, when fetching a new index is no longer tried.
        if (objects.empty() || !std::all_of(objects.begin(), objects.end(), hash_of))
            return {};
        return index;
    } catch (const std::exception&) {
        core_logger.warning("Unable to read cached asset index: {}", path);
        return {};
    }
}

} // namespace

AssetEntryCheck check_asset_entry(std::string_view asset_id, const Json& asset_data, std::string_view relative_path,
                                  const fs::path& assets_dir, const fs::path& launcher_root, bool is_virtual,
                                  bool map_to_resources, bool no_hash_check)
{
    const auto entry = read_entry(relative_path, asset_data);
    // The two flags are wrapped as a tiny index, so that `legacy_assets_dir` chooses the folder by
    // the same rules as for a whole one.
    const Json flags{{"virtual", is_virtual}, {"map_to_resources", map_to_resources}};
    const auto check =
        check_asset(entry, assets_dir, legacy_assets_dir(flags, asset_id, assets_dir, launcher_root), no_hash_check);
    AssetEntryCheck result;
    if (check.object_missing)
        result.file = entry.object(assets_dir);
    if (check.missing_copy)
        result.legacy_asset = LegacyAsset{entry.object(assets_dir), *check.missing_copy, entry.size};
    return result;
}

MissingAssets collect_assets_from_manifest(const Json& manifest, std::string_view asset_id, const fs::path& assets_dir,
                                           const fs::path& launcher_root, const AssetCheckOptions& options)
{
    std::vector<AssetEntry> entries;
    for (const auto& [name, entry] : objects_of(manifest).items())
        entries.push_back(read_entry(name, entry));
    const auto copies_dir = legacy_assets_dir(manifest, asset_id, assets_dir, launcher_root);

    // Largest first, so that no core is left hashing a piece of music while the others have finished.
    std::ranges::sort(entries, std::greater(), &AssetEntry::size);
    // Each task writes only the slot of its own number, so no lock is needed. The entries must
    // keep their order from here on, because the number is all that ties a result to its entry.
    std::vector<AssetCheck> checks(entries.size());
    run_pool(entries.size(), options.max_workers, [&](std::size_t i) {
        checks[i] = check_asset(entries[i], assets_dir, copies_dir, options.no_hash_check);
    });

    // Two names with the same hash list the same object twice here. The download step passes the
    // files through `without_repeats`, while the copies must stay one for each name.
    MissingAssets missing;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (checks[i].object_missing)
            missing.files.push_back(entries[i].object(assets_dir));
        if (checks[i].missing_copy)
            missing.legacy_assets.push_back({entries[i].object(assets_dir), *checks[i].missing_copy, entries[i].size});
    }
    return missing;
}

std::vector<FileObject> download_assets_and_copy(const std::vector<FileObject>& assets,
                                                 const std::vector<LegacyAsset>& legacy_assets,
                                                 const AssetDownloadOptions& options)
{
    auto fails = download_multiple_files(without_repeats(assets), {.max_workers = ASSET_DOWNLOAD_MAX_WORKERS,
                                                                   .progress_callback = options.progress_callback,
                                                                   .verify_hash = !options.no_hash_check})
                     .fails;
    bool complete = fails.empty();
    // The callback's answer replaces both the verdict and the list, so a retry that reports
    // success lets the copies go ahead.
    if (!complete && options.redownload_callback)
        std::tie(complete, fails) = options.redownload_callback(fails);
    if (!complete) {
        core_logger.warning("Download failed for assets: \n{}", path_lines(fails));
        // Returns before a single copy is made. With `allow_missing` the copies are still tried,
        // and the failures are answered at the end.
        if (!options.allow_missing)
            return fails;
    }

    run_pool(legacy_assets.size(), ASSET_DOWNLOAD_MAX_WORKERS,
             [&](std::size_t i) { make_legacy_copy(legacy_assets[i], options.no_hash_check); });
    return fails;
}

std::vector<FileObject> download_assets(const Json& manifest, const fs::path& assets_dir, const fs::path& launcher_root,
                                        const AssetDownloadOptions& options)
{
    const auto [id, path, sha1] = index_of(manifest, assets_dir);
    // A saved index counts only if it matches the document's SHA-1. Passing no digest under
    // `no_hash_check` accepts any readable one, and whatever is rejected is fetched anew.
    auto index = is_file(path) ? read_usable_index(path, options.no_hash_check ? std::nullopt : sha1) : std::nullopt;
    if (!index)
        index = fetch_and_save_asset_manifest(manifest, path, !options.no_hash_check);

    const auto missing =
        collect_assets_from_manifest(*index, id, assets_dir, launcher_root, {.no_hash_check = options.no_hash_check});
    return download_assets_and_copy(missing.files, missing.legacy_assets, options);
}

bool check_assets_exist(const Json& manifest, const fs::path& assets_dir, const fs::path& launcher_root,
                        bool no_hash_check)
{
    return complete_asset_index(manifest, assets_dir, launcher_root, no_hash_check).has_value();
}

std::optional<Json> complete_asset_index(const Json& manifest, const fs::path& assets_dir,
                                         const fs::path& launcher_root, bool no_hash_check)
{
    // Versions share an index id while the index is revised. Whichever revision is saved will do, also when offline.
    const auto reference = index_of(manifest, assets_dir);
    // Only an absent file is fetched. One that is saved but unusable is left alone and makes the
    // answer empty.
    auto index = is_file(reference.path) ? read_usable_index(reference.path, std::nullopt)
                                         : std::optional(fetch_and_save_asset_manifest(manifest, reference.path));
    if (!index)
        return std::nullopt;
    const auto missing =
        collect_assets_from_manifest(*index, reference.id, assets_dir, launcher_root, {.no_hash_check = no_hash_check});
    // A missing copy makes the assets incomplete even when every object is there.
    if (!missing.files.empty() || !missing.legacy_assets.empty())
        return std::nullopt;
    return index;
}

std::vector<std::string> correct_assets_name_and_copy(const Json& manifest, const fs::path& assets_dir,
                                                      const fs::path& output_dir)
{
    std::vector<std::string> missing;
    for (const auto& [name, data] : objects_of(manifest).items()) {
        const auto entry = read_entry(name, data);
        const auto object = entry.object_path(assets_dir);
        // The digest is always compared here, and a bad object is noted without stopping the
        // export of the rest.
        if (!holds_asset(object, entry, false)) {
            missing.push_back(name);
            continue;
        }
        const auto destination = copy_destination(output_dir, name);
        replace_with_copy_in_room(object, destination, {.sync = false});
        // Gives the copy the object's permissions, whatever the replacement left on it.
        fs::permissions(destination, fs::status(object).permissions());
    }
    return missing;
}

} // namespace brackwood
