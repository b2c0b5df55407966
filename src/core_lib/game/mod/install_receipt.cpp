#include "core_lib/game/mod/install_receipt.hpp"

#include "core_lib/common/confine.hpp"
#include "core_lib/game/mod/install_libraries.hpp"
#include "core_lib/log/logger.hpp"

namespace brackwood::forge_like {
namespace {

/// What a launch cannot restore, or cannot verify, by itself.
std::vector<InstallLibrary> list_installed_libraries(const Json& manifest, const fs::path& libraries_dir)
{
    auto libraries = list_install_libraries(manifest, libraries_dir, "version manifest");
    std::erase_if(libraries, [](const auto& library) { return library.downloadable && library.checksums.empty(); });
    return libraries;
}

std::vector<InstallLibrary> list_recorded_outputs(const Json& manifest, const fs::path& libraries_dir)
{
    const auto* receipt = find_member(manifest, "forgeInstall");
    if (!receipt)
        return {};
    if (!member(*receipt, "outputs").is_object())
        throw LoaderInstallError("The install receipt has no outputs.");

    std::vector<InstallLibrary> outputs;
    for (const auto& [path, record] : object_at(*receipt, "outputs").items()) {
        const auto sha1 = text_at(record, "sha1");
        const auto size = integer_at(record, "size");
        if (!sha1 || !size)
            throw LoaderInstallError(fmt::format("The install receipt has no digest or size for {}", path));
        outputs.push_back(
            {FileObject(confine(libraries_dir, path), {.sha1 = sha1, .size = static_cast<std::uintmax_t>(*size)})});
    }
    return outputs;
}

bool all_intact(const std::vector<InstallLibrary>& libraries)
{
    const auto damaged = std::ranges::find_if_not(libraries, &InstallLibrary::is_intact);
    if (damaged != libraries.end())
        core_logger.warning("Installed artifact {} is missing or damaged.", damaged->file.path());
    return damaged == libraries.end();
}

} // namespace

Json make_install_receipt(const std::string& loader_name, const std::set<fs::path>& outputs,
                          const fs::path& libraries_dir)
{
    auto records = Json::object();
    for (const auto& path : outputs) {
        records[path.lexically_relative(libraries_dir).generic_string()] = {{"sha1", digest_of_file(path)},
                                                                            {"size", fs::file_size(path)}};
    }
    return {{"loader", loader_name}, {"outputs", std::move(records)}};
}

bool check_forge_dependencies(const Json& manifest, const fs::path& libraries_dir)
{
    try {
        return all_intact(list_installed_libraries(manifest, libraries_dir)) &&
               all_intact(list_recorded_outputs(manifest, libraries_dir));
    } catch (const Cancelled&) {
        throw;
    } catch (const std::exception& error) {
        core_logger.warning("Unable to verify the installed artifacts: {}", error.what());
        return false;
    }
}

} // namespace brackwood::forge_like
