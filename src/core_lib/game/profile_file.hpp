#pragma once

#include "core_lib/common/json.hpp"
#include "core_lib/common/text.hpp"

#include <functional>

// The profiles document as a whole. Its format is the official launcher's, version 6, so that one file can serve both
// launchers: keys that mean nothing here are kept, in their order.

namespace brackwood {
struct SkippedBackup;
}

namespace brackwood::profile_document {

/// A document without profiles.
Json get_profile_sample();

/// Whatever JSON the file holds. Throws `ProfileException` when it is missing, else `ProfileLoadException`.
Json read_profile_file(const fs::path& profile_filepath);

/// Thrown by a `SaveOptions::before_replace` that finds the file changed since it was read, and passed on as it is.
struct ProfileFileChanged : std::runtime_error {
    ProfileFileChanged() : std::runtime_error("The profile file was changed by another program.") {}
};

struct SaveOptions {
    std::optional<fs::path> profile_file_bak_filepath; ///< By default the ".bak" sibling.
    bool overwrite = true;
    bool create_backup = true;
    /// Told when the save goes ahead without its backup, which has been logged.
    std::function<void(const SkippedBackup&)> backup_skipped;
    /// Called with the written sibling at the last moment before it replaces the file, which it may prevent by
    /// throwing.
    std::function<void(const fs::path& staged)> before_replace;
};

/// Replaces the file in one step, without checking the document. Throws `ProfileSaveException`, or the file system's
/// own error when the folder cannot be made.
void create_or_save_profile_file(const Json& profiles, const fs::path& profile_filepath,
                                 const SaveOptions& options = {});

bool is_profile_valid(const Json& profile_data);
bool is_profiles_valid(const Json& profiles);

/// `fix_wrong` removes a "resolution" that is no object, which is the only repair there is.
bool is_profile_valid(Json& profile_data, bool fix_wrong);

/// `ignore_invalid_profile` removes the invalid profiles instead of failing for them.
bool is_profiles_valid(Json& profiles, bool fix_wrong, bool ignore_invalid_profile = false);

/// Logs a warning for a document of the wrong shape.
bool is_profile_exists(const Json& profiles, std::string_view profile_id);

} // namespace brackwood::profile_document
