#include "core_lib/game/third_party.hpp"

#include "core_lib/common/http.hpp"
#include "core_lib/common/text.hpp"

namespace brackwood {

namespace {

constexpr const char* UPDATE_ADVICE = "Unable to fetch third party API. Try updating the launcher.";

ThirdPartyAPIException refusal(const HttpResponse& response)
{
    if (response.status == 404) {
        return ThirdPartyAPIException(
            fmt::format("Got HTTP 404 when fetching api {}. Did the provider still running this service ?",
                        MC_HEADS_HEAD_ENDPOINT),
            "Unable to fetch third party API. Provider may no longer exist. Try updating the launcher.");
    }
    if (response.status == 500) {
        return ThirdPartyAPIException(
            fmt::format("Got HTTP 500 when fetching api {}. Did the head size is correct?", MC_HEADS_HEAD_ENDPOINT),
            UPDATE_ADVICE);
    }
    return ThirdPartyAPIException(
        fmt::format("Got HTTP {} unhandled error. Result: {}", response.status, repair_utf8(response.body)),
        fmt::format("Unable to fetch third party API. Unknown HTTP Error: {}", response.status));
}

} // namespace

std::string get_minecraft_head_url(const std::string& username, int size)
{
    if (size < MIN_HEAD_SIZE || size > MAX_HEAD_SIZE)
        throw ValueError(fmt::format("size must be between {} and {}", MAX_HEAD_SIZE, MIN_HEAD_SIZE));
    return fmt::format(fmt::runtime(MC_HEADS_HEAD_ENDPOINT), fmt::arg("username", percent_encode(username)),
                       fmt::arg("size", size));
}

std::string get_minecraft_head(const std::string& username, int size, double timeout)
{
    const auto url = get_minecraft_head_url(username, size);
    const auto patience = std::chrono::ceil<std::chrono::milliseconds>(std::chrono::duration<double>(timeout));
    try {
        auto response = http_get(url, {.timeout = patience});
        if (response.status >= 400)
            throw refusal(response);
        return std::move(response.body);
    } catch (const HttpError& error) {
        std::throw_with_nested(ThirdPartyAPIException(
            fmt::format("An error occurred while fetching third party API: {}", error.what()), UPDATE_ADVICE));
    }
}

} // namespace brackwood
