#pragma once

#include "core_lib/common/json.hpp"
#include "manager/profiles/records.hpp"
#include "manager/validation.hpp"

// What the requests to create and to update a profile must hold, and what they do to the document.

namespace brackwood {

ValidationResult validate_request(const CreateProfileRequest& request);
ValidationResult validate_request(const UpdateProfileRequest& request);

/// Adds the profile to the document, and answers its id.
std::string add_requested_profile(Json& profiles, const CreateProfileRequest& request,
                                  const fs::path& default_game_dir);

/// One profile's record. Whatever the changes do not name stays as it is, where it is.
Json with_changes(Json record, const UpdateProfileRequest& changes);

} // namespace brackwood
