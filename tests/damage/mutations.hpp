#pragma once

#include "core_lib/common/json.hpp"

#include <functional>

// A fuzzer for the readers of documents. A normal run is short and always the same. For a long one, under the
// sanitizers, set BRACKWOOD_FUZZ_SECONDS: each reader then gets that much time of random damage from a new seed.

namespace brackwood {

/// Hands over the document with each of its values removed or replaced in turn, then with several damaged at random.
/// Stops at the first failure of the test, and shows the damage that caused it.
void for_each_damage(const Json& document, const std::function<void(const Json& damaged)>& read);

/// Likewise for bytes: cut short, overwritten, doubled and left out.
void for_each_corruption(const std::string& bytes, const std::function<void(const std::string& damaged)>& read);

/// A reader may refuse its input. It fails the test by an error that only unchecked access can give.
void may_refuse(const std::function<void()>& read);

} // namespace brackwood
