#pragma once

#include "core_lib/common/json.hpp"
#include "manager/profiles/records.hpp"

// The records that a valid profiles document gives.

namespace brackwood {

/// In the order that the document asks for.
std::vector<ProfileSummary> profile_summaries(const Json& profiles);

/// Throws `ProfileKeyNotFoundException`.
ProfileDetail profile_detail(const Json& profiles, const std::string& profile_id);

} // namespace brackwood
