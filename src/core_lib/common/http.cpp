#include "core_lib/common/http.hpp"

#include "core_lib/common/http_transfer.hpp"
#include "core_lib/common/in_memory.hpp"
#include "core_lib/common/text.hpp"

#include <QByteArray>

#include <map>

namespace brackwood {

namespace {

/// HTTP/2 sends no reason phrase, so the common ones are kept here.
std::string_view reason_for(int status)
{
    static const std::map<int, std::string_view> reasons{
        {304, "Not Modified"},        {400, "Bad Request"},       {401, "Unauthorized"},          {403, "Forbidden"},
        {404, "Not Found"},           {429, "Too Many Requests"}, {500, "Internal Server Error"}, {502, "Bad Gateway"},
        {503, "Service Unavailable"}, {504, "Gateway Timeout"},
    };
    const auto found = reasons.find(status);
    return found != reasons.end() ? found->second : "Unexpected Status";
}

HttpError too_large(const std::string& url)
{
    HttpError error(HttpError::Kind::Other,
                    fmt::format("The answer from {} is larger than {} MiB", url, MAX_BYTES_IN_MEMORY >> 20U));
    error.too_large = true;
    return error;
}

HttpResponse exchange(const HttpRequest& request)
{
    HttpResponse response;
    const auto begin = [&](const HttpResponse& head) {
        if (head.content_length.value_or(0) > MAX_BYTES_IN_MEMORY)
            throw too_large(request.url);
        response = head;
    };
    const auto write = [&](std::string_view chunk) {
        if (!append_in_memory(response.body, chunk))
            throw too_large(request.url);
    };
    perform_transfer(request, {begin, write});
    return response;
}

HttpResponse post(const std::string& url, const char* content_type, std::string body, HttpOptions options)
{
    const auto is_content_type = [](const auto& header) { return to_lower(header.first) == "content-type"; };
    if (std::ranges::none_of(options.headers, is_content_type))
        options.headers.emplace_back("Content-Type", content_type);
    return exchange({url, std::move(options), std::move(body)});
}

} // namespace

void HttpResponse::raise_for_status() const
{
    if (!ok())
        throw HttpError(HttpError::Kind::Status, fmt::format("{} {} for url: {}", status, reason_for(status), url),
                        status);
}

HttpResponse http_get(const std::string& url, const HttpOptions& options)
{
    return exchange({url, options});
}

HttpResponse http_post_form(const std::string& url, const HttpFields& fields, const HttpOptions& options)
{
    std::vector<std::string> pairs;
    for (const auto& [name, value] : fields)
        pairs.push_back(percent_encode(name) + "=" + percent_encode(value));
    return post(url, "application/x-www-form-urlencoded", join(pairs, "&"), options);
}

HttpResponse http_post_json(const std::string& url, const Json& body, const HttpOptions& options)
{
    return post(url, "application/json", dump_json(body, -1), options);
}

std::string fetch_bytes(const std::string& url, const HttpOptions& options)
{
    auto response = http_get(url, options);
    response.raise_for_status();
    return std::move(response.body);
}

Json fetch_json(const std::string& url, const HttpOptions& options)
{
    return parse_json(fetch_bytes(url, options));
}

void http_stream(const std::string& url, const BodyReceiver& receiver, const HttpOptions& options)
{
    const auto begin = [&](const HttpResponse& head) {
        head.raise_for_status();
        receiver.begin(head);
    };
    perform_transfer({url, options}, {begin, receiver.write});
}

std::string percent_encode(std::string_view text)
{
    // An address drops the segments "." and "..", taking what follows up the path; encoded, they stay names.
    const bool is_dot_segment = text == "." || text == "..";
    return QByteArrayView(text).toByteArray().toPercentEncoding({}, is_dot_segment ? "." : "").toStdString();
}

bool is_http_url(std::string_view url)
{
    const auto scheme = to_lower(url.substr(0, 8));
    return scheme.starts_with("http://") || scheme.starts_with("https://");
}

} // namespace brackwood
