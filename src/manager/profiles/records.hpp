#pragma once

#include "core_lib/common/date_time.hpp"
#include "core_lib/common/text.hpp"

#include <concepts>

namespace brackwood {

/// Of the game's window, in pixels.
struct WindowSize {
    int width = 0;
    int height = 0;

    bool operator==(const WindowSize&) const = default;
};

/// One entry of a list of profiles.
struct ProfileSummary {
    std::string display_name; ///< Never empty, unlike `name`.
    std::string id;
    std::string name;
    std::string version_id;
    std::string version_type;
    std::string icon; ///< Image data, a file name or nothing: see `profile_icon`.
    std::optional<DateTime> last_used;

    bool operator==(const ProfileSummary&) const = default;
};

struct ProfileDetail : ProfileSummary {
    std::optional<fs::path> game_dir; ///< Absent when the profile has none of its own.
    std::string java_args;
    std::optional<WindowSize> resolution;
    DateTime created;

    bool operator==(const ProfileDetail&) const = default;
};

/// What a launch needs of a profile.
struct LaunchProfile {
    std::string display_name;
    std::string name;
    std::string profile_id;
    std::string version_id;
    std::string version_type;
    fs::path game_dir; ///< The profile's own, or else the application's.
    std::string java_args;
    std::optional<WindowSize> resolution;

    bool operator==(const LaunchProfile&) const = default;
};

struct CreateProfileRequest {
    std::string name;
    std::string version_id;
    std::string version_type = "custom";
    std::optional<fs::path> game_dir; ///< Absent for the application's.
    std::string java_args;
    std::string icon;
    std::optional<WindowSize> resolution;

    bool operator==(const CreateProfileRequest&) const = default;
};

/// A change to a value that may be cleared: left out it changes nothing, and given `std::nullopt` it clears.
template <typename Value>
struct Clearable {
    Clearable() = default;

    template <std::convertible_to<std::optional<Value>> From>
    Clearable(const From& from) : given(true), value(from)
    {}

    bool given = false;
    std::optional<Value> value;

    bool operator==(const Clearable&) const = default;
};

/// A field that is left out stays as it is stored.
struct UpdateProfileRequest {
    std::optional<std::string> name;
    std::optional<std::string> version_id;
    std::optional<std::string> version_type;
    Clearable<fs::path> game_dir;
    Clearable<std::string> java_args;
    std::optional<std::string> icon;
    Clearable<WindowSize> resolution;

    bool operator==(const UpdateProfileRequest&) const = default;
};

} // namespace brackwood
