#include "core_lib/game/authentication.hpp"

#include "core_lib/game/third_party.hpp"
#include "python/bridge/module.hpp"

namespace brackwood::python {
namespace {

/// A plugin makes its requests with Python's own client, whose errors deserve the same explanations as ours.
[[noreturn]] void throw_request_error(const py::error_already_set& error)
{
    const py::object& value = error.value();
    const auto text = load_text(py::str(value));
    if (error.matches(imported("urllib.error", "HTTPError")) && from_python<int>(value.attr("code")) >= 400) {
        const bool has_body = !value.attr("fp").is_none();
        accepted_answer({.url = load_text(py::str(value.attr("filename"))),
                         .status = from_python<int>(value.attr("code")),
                         .body = has_body ? load_bytes(value.attr("read")()) : ""});
    }
    if (error.matches(imported("json", "JSONDecodeError")))
        throw JsonError(text);
    if (error.matches(PyExc_TimeoutError)) {
        HttpError silence(HttpError::Kind::Timeout, text);
        silence.connected = true;
        throw silence;
    }
    if (error.matches(PyExc_ConnectionError) || error.matches(imported("urllib.error", "URLError")))
        throw HttpError(HttpError::Kind::Connection, text);
    throw_native(error);
}

py::object run_request(py::handle request_handler, const std::string& request_type, const std::string& stage)
{
    const auto request = [&] {
        try {
            return request_handler();
        } catch (const py::error_already_set& error) {
            throw_request_error(error);
        }
    };
    using enum AuthRequestType;
    return auth_exception_handler(request, request_type == "with_token" ? WithToken : WithoutToken, stage);
}

} // namespace

BRACKWOOD_MODULE("core_lib.game.authentication")
{
    module.add_logger();
    module.constant("MICROSOFT_DEVICE_CODE_URL", MICROSOFT_DEVICE_CODE_URL);
    module.constant("MICROSOFT_TOKEN_URL", MICROSOFT_TOKEN_URL);
    module.constant("XBOX_AUTH_URL", XBOX_AUTH_URL);
    module.constant("XSTS_AUTH_URL", XSTS_AUTH_URL);
    module.constant("MINECRAFT_LOGIN_URL", MINECRAFT_LOGIN_URL);
    module.constant("MINECRAFT_ENTITLEMENTS_URL", MINECRAFT_ENTITLEMENTS_URL);
    module.constant("MINECRAFT_PROFILE_URL", MINECRAFT_PROFILE_URL);
    module.constant("_MINECRAFT_RELYING_PARTY", MINECRAFT_RELYING_PARTY);
    module.constant("xsts_suggestions",
                    std::map<std::int64_t, std::string>(XSTS_SUGGESTIONS.begin(), XSTS_SUGGESTIONS.end()));
    module.constant("suggestions", std::map<int, std::string>(STATUS_SUGGESTIONS.begin(), STATUS_SUGGESTIONS.end()));

    module.tuple(BRACKWOOD_FIELDS(IssuedToken, token, answer));
    module.tuple(BRACKWOOD_FIELDS(MicrosoftTokens, access_token, refresh_token, answer));
    module.tuple(BRACKWOOD_FIELDS(XboxUser, token, user_hash, answer));

    module.def("auth_exception_handler(request_handler, request_type='without_token', stage='authentication')",
               &run_request);
    module.def("get_device_code(client_id)", &get_device_code);
    module.def("get_microsoft_token(client_id, device_code, interval, expires_in, cancelled=None)",
               &get_microsoft_token);
    module.def("refresh_microsoft_token(client_id, refresh_token)", &refresh_microsoft_token);
    module.def("get_xbox_token_and_user_hash(access_token)", &get_xbox_token_and_user_hash);
    module.def("get_xsts_token(xbox_token, relying_party=_MINECRAFT_RELYING_PARTY)", &get_xsts_token);
    module.def("extract_xuid(data, user_hash)", &extract_xuid);
    module.def("get_xbox_xuid(xbox_token, user_hash, xsts_data)", &get_xbox_xuid);
    module.def("get_minecraft_access_token(user_hash, xsts_token)", &get_minecraft_access_token);
    module.def("get_account_entitlements(minecraft_access_token)", &get_account_entitlements);
    module.def("get_minecraft_profile(minecraft_access_token)", &get_minecraft_profile);
    module.def("has_minecraft_license(entitlements)", &has_minecraft_license);
    module.def("is_access_token_valid(minecraft_access_token)", &is_access_token_valid);
}

BRACKWOOD_MODULE("core_lib.game.third_party")
{
    module.constant("MC_HEADS_HEAD_ENDPOINT", MC_HEADS_HEAD_ENDPOINT);
    module.def("get_minecraft_head_url(username, size=256)", &get_minecraft_head_url);
    module.def("get_minecraft_head(username, size=256, timeout=10.0)",
               [](const std::string& username, int size, std::chrono::duration<double> timeout) {
                   return Bytes{get_minecraft_head(username, size, timeout.count())};
               });
}

} // namespace brackwood::python
