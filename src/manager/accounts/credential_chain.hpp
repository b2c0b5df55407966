#pragma once

#include "manager/accounts/records.hpp"

#include <chrono>
#include <functional>

// The whole way from Microsoft to a token for the game. Both calls block, so they belong on a worker.

namespace brackwood {

// What is assumed where a service does not say.
inline constexpr std::chrono::hours ACCESS_TOKEN_LIFETIME{24};
inline constexpr std::chrono::days REFRESH_TOKEN_LIFETIME{90};

struct SignInObserver {
    std::function<void(int percent, const char* step, bool busy)> progress;
    std::function<void(const Json& device)> device_code_ready;
    std::function<void()> approved;
};

LoginResult sign_in_with_device_code(const std::string& client_id, const SignInObserver& observer);

/// The new tokens, their expiry times and the Xbox id.
UpdateAccountRequest renew_credentials(const std::string& client_id, const std::string& refresh_token);

} // namespace brackwood
