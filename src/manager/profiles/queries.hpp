#pragma once

#include "core_lib/common/json.hpp"
#include "manager/profiles/records.hpp"

// The records that a profiles document gives, of the profiles that can be launched.

namespace brackwood {

/// In the order that the document asks for.
std::vector<ProfileSummary> profile_summaries(const Json& profiles);

/// Throws `ProfileKeyNotFoundException`, or `ProfileException` for a record that cannot be launched.
ProfileDetail profile_detail(const Json& profiles, const std::string& profile_id);

} // namespace brackwood
