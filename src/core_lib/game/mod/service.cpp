/*
 * Holds the steps that the loader clients share: build an address from checked ids, send the
 * request, then turn the response into a body or JSON. Transport errors, bad statuses and
 * unreadable JSON each become a `VersionManifestFetchException` at their own step, so callers
 * handle one type for all three.
 */
#include "core_lib/game/mod/service.hpp"

#include "core_lib/common/confine.hpp"

namespace brackwood {
namespace {

std::string describe_failure(const std::string& url, const HttpError& error)
{
    switch (error.kind) {
    case HttpError::Kind::Timeout:
        return fmt::format("Timeout while fetch from {}", url);
    case HttpError::Kind::Connection:
        return fmt::format("Connection error while fetch from {}: {}", url, error.what());
    default:
        return fmt::format("Unknown error while fetch from {}: {}", url, error.what());
    }
}

} // namespace

void require_plain_id(std::string_view id)
{
    if (!is_plain_name(id))
        throw ValueError(fmt::format("Invalid version ID: '{}'", id));
}

// With the name "game_version" and the id "1.21", the format string yields "{game_version}", and
// that text is replaced by "1.21". Each id is checked before it is inserted, so a bad one throws
// and no address is returned.
std::string fill_address(std::string address, std::initializer_list<std::pair<std::string_view, std::string_view>> ids)
{
    for (const auto& [name, id] : ids) {
        require_plain_id(id);
        address = replace_all(address, fmt::format("{{{}}}", name), percent_encode(id));
    }
    return address;
}

HttpResponse ask_loader_service(const std::string& url, std::chrono::milliseconds timeout)
{
    try {
        return http_get(url, {.timeout = timeout});
    } catch (const HttpError& error) {
        // Nested, so that the pages can tell a list that was refused for its size from a service that is away.
        std::throw_with_nested(VersionManifestFetchException(describe_failure(url, error)));
    }
}

// Returns a reference into `response`, which must outlive it.
const std::string& loader_service_body(const std::string& url, const HttpResponse& response)
{
    if (!response.ok()) {
        throw VersionManifestFetchException(
            fmt::format("HTTP error while fetch from {}: HTTP Status: {}", url, response.status));
    }
    return response.body;
}

Json loader_service_json(const std::string& url, const HttpResponse& response)
{
    // Only a `JsonError` is translated here; the exception for a bad status comes from within the
    // same `try` and keeps its own message.
    try {
        return parse_json(loader_service_body(url, response));
    } catch (const JsonError& error) {
        throw VersionManifestFetchException(
            fmt::format("JSON decode error while fetch from {}: {}", url, error.what()));
    }
}

} // namespace brackwood
