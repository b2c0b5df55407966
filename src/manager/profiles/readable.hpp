#pragma once

#include "core_lib/common/json.hpp"

#include <vector>

// Other launchers share the profiles file and write records that the document's own check refuses. A record that can
// still be launched is taken as they mean it, and one that cannot is kept exactly as read and offered to nobody.

namespace brackwood {

/// The record as the launcher uses it: an alias stands for its own version, and a window size that cannot be used
/// gives way to the default one. Absent for a record that cannot be launched at all.
std::optional<Json> usable_record(const Json& record);
/// The same test, without a copy of a record that passes the document's own check.
bool is_usable_record(const Json& record);

/// Whether an edit of `stored` leaves a record that can be launched. A window size that cannot be used may stay, but no
/// edit sets one.
bool is_usable_edit(const Json& edited, const Json& stored);

/// An object with an object of profiles; older launchers write no settings at all.
bool is_usable_document(const Json& profiles);

/// The ids of the records that cannot be launched, in the document's order.
std::vector<std::string> unusable_ids(const Json& profiles);

} // namespace brackwood
