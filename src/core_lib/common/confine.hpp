#pragma once

#include "core_lib/common/exception.hpp"
#include "core_lib/common/text.hpp"

namespace brackwood {

class UnsafePathError : public ValueError {
public:
    using ValueError::ValueError;
};

/// Joins an outside name to a folder. Either separator counts on every system. Absent for a name that is absolute,
/// starts with a drive, holds a NUL, climbs out of the folder, or names the folder itself. Looks only at the text.
std::optional<fs::path> try_confine(const fs::path& folder, std::string_view name);

/// As `try_confine`, but throws `UnsafePathError`, which quotes the name.
fs::path confine(const fs::path& folder, std::string_view name);

/// Whether a name is one path segment: not empty, "." or "..", and without a separator, a drive or a NUL.
bool is_plain_name(std::string_view name);

/// Whether `path` is `folder` or lies under it, once the links on disk are followed. Neither has to exist.
bool resolves_inside(const fs::path& folder, const fs::path& path);

} // namespace brackwood
