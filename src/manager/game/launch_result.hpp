#pragma once

#include "core_lib/platform/child_process.hpp"

#include <functional>

namespace brackwood {

struct LaunchResult {
    std::shared_ptr<Process> process;
    std::optional<std::string> error_message;
    std::vector<std::string> warnings;
    std::function<void()> fail_callback;    ///< Called by `fail`.
    std::function<void()> success_callback; ///< For the receiver of a successful result to call, on the GUI thread.
    std::string access_token; ///< The one that the game was given: old versions print it. Never to be shown.

    bool success() const { return process && !error_message; }

    LaunchResult& fail(std::string message)
    {
        error_message = std::move(message);
        if (fail_callback)
            fail_callback();
        return *this;
    }

    void add_warning(std::string message) { warnings.push_back(std::move(message)); }
};

/// `text` with "<access token>" wherever it holds the token.
std::string conceal_token(std::string_view text, std::string_view access_token);

} // namespace brackwood
