#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace brackwood {

inline constexpr const char* MOJANG_LIBRARIES_ENDPOINT = "https://libraries.minecraft.net/";

/// group:artifact:version[:classifier][@extension]
struct MavenCoordinate {
    std::string group;
    std::string artifact;
    std::string version;
    std::optional<std::string> classifier;
    std::string extension = "jar";

    std::string filename() const;

    /// Below a repository's root, and below the libraries folder. It comes from outside: `confine` it.
    std::string repo_path() const;

    bool operator==(const MavenCoordinate&) const = default;
};

/// Throws `ValueError`.
MavenCoordinate parse_maven_coordinate(std::string_view value, std::string_view default_extension = "jar");

/// Major, minor and patch.
using MavenVersion = std::array<std::int64_t, 3>;

/// Two numbers are the minor and the patch: "1.5" gives {0, 1, 5}. Absent for a text that cannot be read.
std::optional<MavenVersion> convert_maven_version(std::string_view version);

std::string generate_filename_from_maven_coordinate(std::string_view artifact, std::string_view version,
                                                    std::string_view classifier = {},
                                                    std::string_view extension = "jar");
std::string generate_repo_path(std::string_view group, std::string_view artifact, std::string_view version,
                               std::string_view filename);
std::string generate_repo_url(std::string_view maven_url, const MavenCoordinate& coordinate);

/// Whether an address is that of the coordinate's file, rather than a repository's root.
bool is_complete_maven_url(std::string_view url, const MavenCoordinate& coordinate);

struct RelativePathOptions {
    std::string extra; ///< Takes the place of the coordinate's classifier.
    std::string extension = "jar";
};

/// A lenient parse, which gives "@" no meaning. Absent, after a warning, without three or four parts.
std::optional<std::string> generate_relative_path_by_maven_coordinate(std::string_view maven_coordinate,
                                                                      const RelativePathOptions& options = {});

} // namespace brackwood
