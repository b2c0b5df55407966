#pragma once

#include "core_lib/common/json.hpp"
#include "core_lib/common/text.hpp"

#include <functional>
#include <mutex>

namespace brackwood {

/// How a runtime came into the registry. The file may hold other words, which are kept.
namespace runtime_source {
inline constexpr const char* MANAGED = "managed"; ///< Installed by the launcher.
inline constexpr const char* CUSTOM = "custom";   ///< Chosen by the player.
inline constexpr const char* SYSTEM = "system";   ///< Found on the machine.
} // namespace runtime_source

struct JavaRuntime {
    std::string id;
    int major_version = 0;
    std::string raw_version;
    fs::path executable;
    fs::path home_dir;
    std::string source;
    std::optional<std::string> component; ///< What a managed runtime was installed from.
    bool valid = true;                    ///< The executable was there when last looked for. Not stored.

    /// As the registry's file holds it.
    Json to_dict() const;

    bool operator==(const JavaRuntime&) const = default;
};

/// The list of known runtimes and its file, for any thread.
class JavaRegistry {
public:
    using Runtimes = std::vector<JavaRuntime>;

    /// A file that cannot be read gives a warning and an empty list, and an entry that cannot be read a warning.
    explicit JavaRegistry(fs::path path);

    const fs::path& path() const { return path_; }
    /// Why the file was there but could not be read, until the next save.
    std::optional<std::string> read_failure() const;
    /// Whether a file that could not be read is kept aside by the next save. A folder, or anything but a small file at
    /// the end of a link, is not: it stays as it is, and no save replaces it.
    bool is_kept_aside_on_save() const;

    /// A copy, with `valid` tested anew.
    Runtimes list() const;

    /// Changes the list in memory. `change` runs under the lock, so it must not block or call out.
    void edit(const std::function<void(Runtimes&)>& change);

    /// A file that could not be read is first set aside, as it may hold the only record of a hand-picked runtime.
    /// The player must have been told of it by then. Throws where it cannot be set aside.
    void save();

private:
    fs::path path_;
    mutable std::mutex mutex_;
    Runtimes runtimes_;
    std::optional<std::string> read_failure_;
};

} // namespace brackwood
