/*
 * Turns a failed loader request into one sentence for the player. describe_loader_error takes the
 * cases in order: a reply refused for its size, then a loader that lacks the game version, then
 * the general message of any other error. The errors arrive as exception_ptr, so each test
 * rethrows them to learn their type.
 */
#include "pages/install/loader_errors.hpp"

#include "core_lib/common/http.hpp"
#include "core_lib/common/in_memory.hpp"
#include "manager/app.hpp"

#include <map>

namespace brackwood {

std::string loader_display_name(const std::string& loader_name)
{
    static const std::map<std::string, std::string> names{
        {"fabric", "Fabric"}, {"forge", "Forge"}, {"neoforge", "NeoForge"}, {"quilt", "Quilt"}};
    const auto name = names.find(loader_name);
    return name == names.end() ? loader_name : name->second;
}

QString format_unsupported_loader_version(const LoaderUnsupportedSpecificVersion& error, const Translate& translate)
{
    return translate(tr_key("{loader} does not support Minecraft {version}."),
                     {{"loader", loader_display_name(error.loader_name)}, {"version", error.target_version}});
}

bool is_refused_for_size(const std::exception_ptr& error)
{
    // The pointer must not be null, since rethrow_exception requires a stored exception.
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& caught) {
        const auto* transfer = find_cause<HttpError>(caught);
        return transfer && transfer->too_large;
    } catch (...) {
        return false;
    }
}

QString describe_loader_error(const std::exception_ptr& error, const App& app)
{
    // The shift by 20 bits turns bytes into whole MiB for the text: 67108864 would read as 64.
    if (is_refused_for_size(error))
        return app.tr_text("The list of builds is larger than {size} MiB, far larger than any real one.",
                           {{"size", std::to_string(MAX_BYTES_IN_MEMORY >> 20U)}});
    try {
        std::rethrow_exception(error);
    } catch (const LoaderUnsupportedSpecificVersion& unsupported) {
        return format_unsupported_loader_version(
            unsupported, [&app](const QString& key, const TextValues& values) { return app.tr_text(key, values); });
    } catch (...) {
        return to_qt(user_message_of(error));
    }
}

} // namespace brackwood
