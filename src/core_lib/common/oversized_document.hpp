#pragma once

#include "core_lib/common/json.hpp"

#include <cstdint>

namespace brackwood {

/// What `dump_stored_json` throws for a document larger than its reader takes, and `parse_json` for one with more
/// values than it takes, so that the player can be told which bound the document passes rather than only that it
/// failed.
class OversizedDocumentError : public JsonError {
public:
    enum class Bound { Values, Bytes };

    OversizedDocumentError(Bound bound, std::uint64_t limit, const std::string& message)
        : JsonError(message), bound(bound), limit(limit)
    {}

    Bound bound;
    std::uint64_t limit; ///< In values or in bytes, as `bound` says.
};

} // namespace brackwood
