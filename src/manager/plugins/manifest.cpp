#include "manager/plugins/manifest.hpp"

#include "core_lib/common/confine.hpp"
#include "core_lib/common/digest.hpp"
#include "core_lib/common/files.hpp"
#include "core_lib/common/toml.hpp"
#include "core_lib/constant.hpp"

#include <span>

namespace brackwood {
namespace {

constexpr std::array TEXT_KEYS{"group", "id", "name", "version", "api_version", "entrypoint", "icon"};
constexpr std::array<std::string_view, 5> ICON_SUFFIXES{".gif", ".png", ".jpg", ".jpeg", ".bmp"};

std::string required(const Json& manifest, std::string_view key, const char* when_missing)
{
    auto text = text_at(manifest, key).value_or("");
    if (text.empty())
        throw ValueError(when_missing);
    return text;
}

std::string checked_version(const std::string& version)
{
    if (!is_plugin_version(version))
        throw ValueError("Plugin version is invalid.");
    return version;
}

SpecifierSet supported_range(const std::string& range, PluginHost& host)
{
    const auto check = host.check_version(range, PLUGIN_API_VERSION);
    if (!check)
        throw ValueError("Plugin support api version range is invalid");
    if (!check->contains)
        throw ValueError("Plugin does not support the current API version.");
    return check->range;
}

[[noreturn]] void refuse_endpoint(const std::string& endpoint, std::string_view reason)
{
    throw ValueError(fmt::format(R"(Invalid plugin endpoint "{}". {})", endpoint, reason));
}

fs::path find_entry_file(const std::string& endpoint, std::span<const std::string> parts, const fs::path& plugin_dir)
{
    auto path = plugin_dir;
    for (const auto& part : parts) {
        if (!is_plain_name(part))
            refuse_endpoint(endpoint, fmt::format(R"(Invalid path part "{}".)", part));
        path /= part;
        if (!resolves_inside(plugin_dir, path))
            refuse_endpoint(endpoint, "Path must be inside the plugin directory.");
        if (&part != &parts.back() && !is_folder(path))
            refuse_endpoint(endpoint, fmt::format(R"(Directory "{}" does not exist.)", path));
    }
    if (!is_file(path) || path.extension() != ".py")
        refuse_endpoint(endpoint, fmt::format(R"(Python file "{}" does not exist.)", path));
    return path;
}

std::optional<fs::path> find_icon(const std::string& icon, const fs::path& plugin_dir)
{
    // Before the file system is asked anything: merely resolving a network path would contact its host.
    const auto candidate = try_confine(plugin_dir, icon);
    if (!candidate || !is_file(*candidate) || !resolves_inside(plugin_dir, *candidate))
        return std::nullopt;
    auto path = fs::canonical(*candidate);
    if (!is_one_of(to_lower(path.extension().string()), ICON_SUFFIXES))
        return std::nullopt;
    return path;
}

} // namespace

bool is_plugin_version(std::string_view version)
{
    const auto numbers = split(version, '.');
    return numbers.size() == 3 && std::ranges::all_of(numbers, is_digits);
}

ModuleSpec check_plugin_endpoint(const std::string& endpoint, const fs::path& plugin_dir, PluginHost& host)
{
    const auto parts = split(endpoint, ':');
    if (parts.size() < 2)
        refuse_endpoint(endpoint, "At least two parts are required.");
    const auto file = find_entry_file(endpoint, std::span(parts).first(parts.size() - 1), plugin_dir);

    const auto& function = parts.back();
    if (!host.is_identifier(function))
        refuse_endpoint(endpoint, "Entry must be a valid identifier.");
    const auto check = host.is_function_in_file(file, function);
    if (!check.is_check_success)
        throw ValueError(fmt::format(R"(Failed to check if function "{}" exists in file "{}".)", function, file));
    if (!check.is_function_exist)
        throw ValueError(fmt::format(R"(Function "{}" does not exist in file "{}".)", function, file));

    const auto origin = fs::canonical(file);
    return {"_brackwood_plugin_" + digest_of(origin.string(), HashAlgorithm::Sha256), origin};
}

PluginManifest read_plugin_manifest(const fs::path& plugin_dir, PluginHost& host)
{
    const auto document = read_toml(plugin_dir / PLUGIN_MANIFEST_NAME);
    for (const auto* key : TEXT_KEYS) {
        if (const auto* value = find_member(document, key); value && !value->is_string())
            throw ValueError(fmt::format("Plugin {} must be a string.", key));
    }

    PluginManifest manifest{.description = member(document, "description"), .path = plugin_dir};
    manifest.group = required(document, "group", "Plugin missing group id.");
    manifest.id = required(document, "id", "Plugin id is missing.");
    manifest.name = text_at(document, "name").value_or("");
    if (manifest.name.empty())
        manifest.name = "UnnamedPlugin." + manifest.id;
    manifest.version = checked_version(required(document, "version", "Plugin version is missing."));
    manifest.api_version_range =
        supported_range(required(document, "api_version", "Required API version is missing."), host);
    manifest.entrypoint = required(document, "entrypoint", "Plugin entrypoint is missing.");
    manifest.module_spec = check_plugin_endpoint(manifest.entrypoint, plugin_dir, host);
    manifest.icon_path = find_icon(text_at(document, "icon").value_or(""), plugin_dir);
    return manifest;
}

} // namespace brackwood
