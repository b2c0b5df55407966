#include "core_lib/game/auth_request.hpp"

#include "core_lib/common/text.hpp"

#include <cmath>

namespace brackwood {

const std::map<std::int64_t, const char*> XSTS_SUGGESTIONS{
    {2148916233, "This Microsoft account does not have an Xbox profile. Sign in at xbox.com and create one, then try "
                 "again."},
    {2148916235, "Xbox Live is not available for this account's country or region."},
    {2148916236, "This account must complete adult verification on the Xbox website."},
    {2148916237, "This account must complete age verification on the Xbox website."},
    {2148916238, "This is a child account. An adult must add it to a Microsoft family and allow Xbox access."},
};

const std::map<int, const char*> STATUS_SUGGESTIONS{
    {400, "The authentication request or session was rejected."},
    {401, "The login session is invalid or expired. Sign in again."},
    {403, "This account is not allowed to complete this step. Check Xbox privacy settings and account restrictions. "
          "Or check the client id has authorized to use Minecraft API."},
    {429, "The authentication service received too many requests. Wait a moment and try again."},
};

namespace {

constexpr const char* DEFAULT_SUGGESTION =
    "The authentication service returned an unexpected response. Try again later.";

class RejectedRequest : public HttpError {
public:
    explicit RejectedRequest(const HttpResponse& response)
        : HttpError(Kind::Status, fmt::format("HTTP {} for {}", response.status, response.url), response.status),
          body(response.body)
    {}

    std::string body;
};

struct ErrorTexts {
    std::string message;
    std::string user_message;
};

/// What the service said along with its refusal; null when that is no JSON.
Json explanation_of(const HttpError& error)
{
    const auto* rejected = dynamic_cast<const RejectedRequest*>(&error);
    try {
        return rejected ? parse_json(rejected->body) : Json();
    } catch (const JsonError&) {
        return {};
    }
}

std::optional<std::int64_t> xbox_error_of(const Json& explanation)
{
    const Json& code = member(explanation, "XErr");
    if (code.is_number())
        return parse_integer(fmt::format("{:.0f}", std::trunc(code.get<double>())));
    const auto text = trim(text_at(explanation, "XErr").value_or(""));
    return parse_integer(text.starts_with('+') ? text.substr(1) : text);
}

std::string suggestion_for(std::optional<int> status, const Json& explanation)
{
    const auto row = STATUS_SUGGESTIONS.find(status.value_or(0));
    std::string suggestion = row != STATUS_SUGGESTIONS.end() ? row->second : DEFAULT_SUGGESTION;
    for (const char* key : {"Message", "error_description"}) {
        if (is_truthy(member(explanation, key)))
            return suggestion + " Server message: " + display_text(member(explanation, key));
    }
    return suggestion;
}

ErrorTexts status_failure(const HttpError& error, const std::string& stage)
{
    const auto status = error.status ? std::to_string(*error.status) : "unknown";
    const Json explanation = explanation_of(error);
    if (const auto row = XSTS_SUGGESTIONS.find(xbox_error_of(explanation).value_or(0)); row != XSTS_SUGGESTIONS.end()) {
        return {fmt::format("{} failed with HTTP {}, XErr {}", stage, status, row->first),
                fmt::format("{} failed (Xbox error {}). {}", stage, row->first, row->second)};
    }
    return {fmt::format("{} failed with HTTP status {}: {}", stage, status, error.what()),
            fmt::format("{} failed (HTTP {}). {}", stage, status, suggestion_for(error.status, explanation))};
}

ErrorTexts connection_failure(const HttpError& error, const std::string& stage)
{
    if (error.connected) {
        return {fmt::format("Request timed out during {}: {}", stage, error.what()),
                stage + " timed out. Check your connection and try again later."};
    }
    return {fmt::format("Unable to connect during {}: {}", stage, error.what()),
            stage + " could not connect to the authentication server. Check your internet connection, proxy, and "
                    "firewall."};
}

ErrorTexts request_failure(const std::exception& error, const std::string& stage)
{
    return {
        fmt::format("Request error during {}: {}", stage, error.what()),
        fmt::format("{} failed because the authentication request could not be completed: {}", stage, error.what())};
}

ErrorTexts unexpected_failure(const std::string& stage)
{
    return {fmt::format("Unexpected error during {}: {}", stage, error_report()),
            stage + " failed because the server returned invalid or unexpected data."};
}

[[noreturn]] void fail(AuthRequestType request_type, const ErrorTexts& texts)
{
    if (request_type == AuthRequestType::WithToken)
        std::throw_with_nested(AuthenticationSessionException(texts.message, std::nullopt, texts.user_message));
    std::throw_with_nested(AuthenticationException(texts.message, texts.user_message));
}

} // namespace

Json accepted_answer(const HttpResponse& response)
{
    if (response.status >= 400)
        throw RejectedRequest(response);
    return response.json();
}

void rethrow_as_auth_error(AuthRequestType request_type, const std::string& stage)
{
    try {
        throw;
    } catch (const Cancelled&) {
        throw;
    } catch (const AuthenticationException&) {
        throw;
    } catch (const HttpError& error) {
        if (error.kind == HttpError::Kind::Status)
            fail(request_type, status_failure(error, stage));
        if (error.kind == HttpError::Kind::Other || (error.kind == HttpError::Kind::Connection && error.connected))
            fail(request_type, request_failure(error, stage));
        const auto texts = connection_failure(error, stage);
        std::throw_with_nested(AuthenticationConnectException(texts.message, texts.user_message));
    } catch (const JsonError& error) {
        fail(request_type, request_failure(error, stage));
    } catch (...) {
        fail(request_type, unexpected_failure(stage));
    }
}

} // namespace brackwood
