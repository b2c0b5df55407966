#pragma once

#include "core_lib/common/http.hpp"

#include <map>

namespace brackwood {

/// What the player can do about a refusal: by the Xbox error number in its `XErr`, which wins, else by its status.
extern const std::map<std::int64_t, const char*> XSTS_SUGGESTIONS;
extern const std::map<int, const char*> STATUS_SUGGESTIONS;

/// Whether a failure is one of an existing sign-in (`AuthenticationSessionException`) or of a new one
/// (`AuthenticationException`).
enum class AuthRequestType { WithoutToken, WithToken };

/// The answer of a sign-in service as JSON. A status of 400 or more throws an error that keeps the body, in which
/// `auth_exception_handler` finds the service's own explanation.
Json accepted_answer(const HttpResponse& response);

/// Call while handling an exception: throws it again as the authentication error that a player can act on, with
/// `stage` opening both of its messages. `Cancelled` and `AuthenticationException` pass unchanged.
[[noreturn]] void rethrow_as_auth_error(AuthRequestType request_type, const std::string& stage);

/// Runs one request of the sign-in chain and translates its failure.
template <typename Handler>
auto auth_exception_handler(const Handler& request_handler,
                            AuthRequestType request_type = AuthRequestType::WithoutToken,
                            const std::string& stage = "authentication")
{
    try {
        return request_handler();
    } catch (...) {
        rethrow_as_auth_error(request_type, stage);
    }
}

} // namespace brackwood
