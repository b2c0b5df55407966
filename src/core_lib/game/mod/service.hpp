#pragma once

#include "core_lib/common/http.hpp"

#include <initializer_list>

// What the clients of the four loaders' services have in common.

namespace brackwood {

inline constexpr std::chrono::milliseconds LOADER_SERVICE_TIMEOUT = std::chrono::seconds(5);

/// Ids come from services and end up in addresses and folder names. Throws `ValueError` unless it is one segment.
void require_plain_id(std::string_view id);

/// Replaces each "{name}" of an address with its id, checked and percent-encoded.
std::string fill_address(std::string address, std::initializer_list<std::pair<std::string_view, std::string_view>> ids);

// Each failure of these is a `VersionManifestFetchException` that names the address.

/// The answer, whatever its status.
HttpResponse ask_loader_service(const std::string& url, std::chrono::milliseconds timeout);
const std::string& loader_service_body(const std::string& url, const HttpResponse& response);
Json loader_service_json(const std::string& url, const HttpResponse& response);

} // namespace brackwood
