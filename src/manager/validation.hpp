#pragma once

#include "core_lib/common/text.hpp"

#include <ranges>
#include <utility>

namespace brackwood {

/// What is wrong with a request to a manager.
struct ValidationResult {
    /// (field name, message) for each failing field, in the order of the rules.
    std::vector<std::pair<std::string, std::string>> errors;

    bool is_valid() const { return errors.empty(); }

    /// One line for each message.
    std::string text() const { return join(errors | std::views::values, "\n"); }

    bool operator==(const ValidationResult&) const = default;
};

} // namespace brackwood
