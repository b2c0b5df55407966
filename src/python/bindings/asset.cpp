#include "core_lib/game/asset.hpp"

#include "python/bridge/module.hpp"

namespace brackwood::python {

namespace {

template <class T>
std::optional<T> entry_of(const py::dict& record, const char* key)
{
    return from_python<std::optional<T>>(record.attr("get")(key));
}

/// "file" is only carried along: the copy is made from "target".
LegacyAsset load_legacy_asset(py::handle value)
{
    const auto record = load_mapping(value);
    return {.file = FileObject(entry_of<fs::path>(record, "target").value_or(""),
                               {.sha1 = entry_of<std::string>(record, "sha1")}),
            .destination = entry_of<fs::path>(record, "destination").value_or(""),
            .size = entry_of<std::uintmax_t>(record, "size")};
}

py::dict dump_legacy_asset(const LegacyAsset& asset)
{
    using namespace py::literals;
    return py::dict("file"_a = to_python(asset.file), "target"_a = to_python(asset.file.path()),
                    "sha1"_a = to_python(asset.file.expected_sha1), "destination"_a = to_python(asset.destination),
                    "size"_a = to_python(asset.size));
}

std::pair<std::variant<Bytes, Json>, std::string> fetch_index(const Json& target_version_manifest, bool raw)
{
    const auto fetched = fetch_asset_manifest(target_version_manifest);
    if (raw)
        return {Bytes{fetched.bytes}, fetched.sha1};
    return {fetched.parsed(), fetched.sha1};
}

} // namespace

BRACKWOOD_MODULE("core_lib.game.asset")
{
    module.add_logger();
    module.constant("MOJANG_RESOURCE_ENDPOINT", MOJANG_RESOURCE_ENDPOINT);
    module.constant("ASSET_DOWNLOAD_MAX_WORKERS", ASSET_DOWNLOAD_MAX_WORKERS);
    module.constant("ASSET_CHECK_MAX_WORKERS", ASSET_CHECK_MAX_WORKERS);
    module.conversion<LegacyAsset>(load_legacy_asset, dump_legacy_asset);
    module.tuple(BRACKWOOD_FIELDS(MissingAssets, files, legacy_assets));
    module.options(BRACKWOOD_FIELDS(AssetCheckOptions, max_workers, no_hash_check));
    module.options(
        BRACKWOOD_FIELDS(AssetDownloadOptions, no_hash_check, allow_missing, progress_callback, redownload_callback));

    module.def("fetch_asset_manifest(target_version_manifest, raw=False)", &fetch_index);
    module.def("fetch_and_save_asset_manifest(target_version_manifest, destination, *, verify_hash=True)",
               &fetch_and_save_asset_manifest);
    module.def("read_exist_assets_indexes(asset_id, assets_dir)", &read_exist_assets_indexes);
    module.def("find_correct_assets_dir(asset_id, assets_dir, launcher_root, asset_manifest=None)",
               &find_correct_assets_dir);

    module.tuple(BRACKWOOD_FIELDS(AssetEntryCheck, file, legacy_asset));
    module.def(
        "_check_asset(asset_id, asset_data, relative_path, assets_dir, launcher_root, virtual, map_to_resources, "
        "no_hash_check=False)",
        &check_asset_entry);
    module.def("collect_assets_from_manifest(manifest, asset_id, assets_dir, launcher_root, "
               "max_workers=ASSET_CHECK_MAX_WORKERS, no_hash_check=False)",
               &collect_assets_from_manifest);
    module.def("download_assets_and_copy(assets, legacy_assets, no_hash_check=False, allow_missing=False, "
               "progress_callback=None, redownload_callback=None)",
               &download_assets_and_copy);
    module.def("download_assets(manifest, assets_dir, launcher_root, no_hash_check=False, progress_callback=None, "
               "redownload_callback=None)",
               &download_assets);
    module.def("check_assets_exist(manifest, assets_dir, launcher_root, no_hash_check=False)", &check_assets_exist);
    module.def("correct_assets_name_and_copy(manifest, assets_dir, output_dir)", &correct_assets_name_and_copy);
}

} // namespace brackwood::python
