#pragma once

#include "core_lib/common/json.hpp"

#include <chrono>
#include <functional>

// The one way to the network. Calls block, work on any thread, reuse that thread's connections, follow redirects
// (never from https down to http) unless told not to, and throw `Cancelled` as soon as the calling worker is asked to
// stop.

namespace brackwood {

using HttpFields = std::vector<std::pair<std::string, std::string>>;

/// The slowest that a transfer may be. A body that trickles in, a byte now and then, never keeps the line silent for
/// the whole `timeout`, and would hold its caller for ever. Even a few bytes a second over a minute would bring a
/// client jar in weeks, so the floor is one that a working line clears with ease.
struct SlowestTransfer {
    std::uint64_t bytes_per_second = 1024;
    std::chrono::milliseconds window = std::chrono::seconds(60); ///< The time over which the speed is averaged.
};

struct HttpOptions {
    HttpFields headers;
    /// Bounds the connection's set-up and each wait for data, not the whole transfer.
    std::chrono::milliseconds timeout = std::chrono::seconds(10);
    /// A transfer slower than this on average ends as timed out.
    SlowestTransfer slowest;
    /// The longest that the whole exchange may take, for a caller that is waited for by a player.
    std::optional<std::chrono::milliseconds> deadline;
    /// Off, an answer that redirects is a `Status` error and nothing of it is handed over: the request, its headers and
    /// its body go to the address asked and nowhere else.
    bool follow_redirects = true;
};

class HttpError : public std::runtime_error {
public:
    enum class Kind {
        Timeout,
        Connection, ///< The host, the proxy or the certificate; or the connection broke.
        Status,
        Other ///< A bad address, too many redirects.
    };

    HttpError(Kind kind, const std::string& message, std::optional<int> status = {})
        : std::runtime_error(message), kind(kind), status(status)
    {}

    Kind kind;
    std::optional<int> status;
    bool connected = false; ///< The connection stood before the request failed.
    bool too_large = false; ///< The answer came, and is longer than one may be: asking again brings the same.
};

struct HttpResponse {
    std::string url;
    int status = 0;
    std::string content_type;
    std::optional<std::uint64_t> content_length; ///< As declared, when it is usable.
    bool compressed = false; ///< The body is handed over decoded, and so is longer than `content_length` says.
    std::string body;

    bool ok() const { return status >= 200 && status < 300; }

    /// Throws `HttpError` unless the status is 2xx.
    void raise_for_status() const;

    Json json() const { return parse_json(body); }
};

// These answer with any status, and throw `HttpError` only when there is no whole answer, or a redirect that is not
// followed.
HttpResponse http_get(const std::string& url, const HttpOptions& options = {});
HttpResponse http_post_form(const std::string& url, const HttpFields& fields, const HttpOptions& options = {});
HttpResponse http_post_json(const std::string& url, const Json& body, const HttpOptions& options = {});

/// The body of a 2xx answer; any other status throws `HttpError`.
std::string fetch_bytes(const std::string& url, const HttpOptions& options = {});
Json fetch_json(const std::string& url, const HttpOptions& options = {});

struct BodyReceiver {
    std::function<void(const HttpResponse& head)> begin; ///< Once, before any chunk, for an empty body too.
    std::function<void(std::string_view chunk)> write;
};

/// A GET whose body is handed over as it arrives. What the receiver throws ends the transfer and comes out here.
void http_stream(const std::string& url, const BodyReceiver& receiver, const HttpOptions& options = {});

/// For one segment of an address, or one form value.
std::string percent_encode(std::string_view text);

bool is_http_url(std::string_view url);

} // namespace brackwood
