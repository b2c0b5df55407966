/*
 * Joins names to a folder by text alone, one segment at a time, and has a separate check that
 * follows links, since a path confined by its text can still lead out through one.
 */
#include "core_lib/common/confine.hpp"

namespace brackwood {

namespace {

/// Joining a segment such as "C:x" to a path discards that path on Windows.
bool names_a_drive(std::string_view segment)
{
    return segment.size() >= 2 && segment[1] == ':';
}

} // namespace

std::optional<fs::path> try_confine(const fs::path& folder, std::string_view name)
{
    const auto slashed = replace_all(name, "\\", "/");
    if (slashed.starts_with('/'))
        return std::nullopt;

    std::vector<std::string> segments;
    // For "a/../b" the ".." removes "a" and leaves "b"; in "a/../../b" the second ".." finds
    // nothing to remove, so the name is refused.
    for (auto& segment : split(slashed, '/')) {
        if (is_plain_name(segment))
            segments.push_back(std::move(segment));
        else if (segment == ".." && !segments.empty())
            segments.pop_back();
        else if (!segment.empty() && segment != ".")
            return std::nullopt;
    }
    if (segments.empty())
        return std::nullopt;
    return folder / fs::path(join(segments, "/")).make_preferred();
}

fs::path confine(const fs::path& folder, std::string_view name)
{
    if (auto path = try_confine(folder, name))
        return *std::move(path);
    throw UnsafePathError(fmt::format("Path \"{}\" is not inside {}", name, folder));
}

bool is_plain_name(std::string_view name)
{
    // The length is given because a view made from the literal alone would stop at the NUL.
    constexpr std::string_view forbidden("/\\\0", 3);
    return !name.empty() && name != "." && name != ".." && !names_a_drive(name) &&
           name.find_first_of(forbidden) == std::string_view::npos;
}

bool resolves_inside(const fs::path& folder, const fs::path& path)
{
    try {
        // Equal paths give ".", which passes; an empty result means that no relative path exists,
        // as between two drives.
        const auto relative = fs::weakly_canonical(path).lexically_relative(fs::weakly_canonical(folder));
        return !relative.empty() && *relative.begin() != "..";
    } catch (const fs::filesystem_error&) {
        return false; // A loop of links, for one.
    }
}

} // namespace brackwood
