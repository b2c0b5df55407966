#include "core_lib/game/dotted_version.hpp"

#include "core_lib/common/exception.hpp"
#include "core_lib/common/text.hpp"

namespace brackwood {

namespace {

/// Without leading zeros, so that the longer of two is the greater. Zero is the empty text.
std::vector<std::string> significant_digits(std::string_view version)
{
    if (!is_dotted_version(version))
        throw ValueError(fmt::format("Not a dotted version number: {}", single_quoted(version)));
    auto groups = split(version, '.');
    for (auto& group : groups)
        group.erase(0, group.find_first_not_of('0'));
    return groups;
}

} // namespace

bool is_dotted_version(std::string_view text)
{
    return std::ranges::all_of(split(text, '.'), is_digits);
}

std::string_view leading_dotted_version(std::string_view text)
{
    text = text.substr(0, std::min(text.find_first_not_of("0123456789."), text.find("..")));
    if (text.ends_with('.'))
        text.remove_suffix(1);
    return text.starts_with('.') ? std::string_view() : text;
}

int compare_versions(std::string_view left, std::string_view right)
{
    auto ours = significant_digits(left);
    auto theirs = significant_digits(right);
    const auto count = std::max(ours.size(), theirs.size());
    ours.resize(count);
    theirs.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        if (ours[i] != theirs[i])
            return std::pair(ours[i].size(), ours[i]) < std::pair(theirs[i].size(), theirs[i]) ? -1 : 1;
    }
    return 0;
}

} // namespace brackwood
