#pragma once

#include "core_lib/common/json.hpp"
#include "support/sandbox.hpp"

#include <chrono>
#include <functional>
#include <map>

namespace brackwood {

struct Request {
    std::string method;
    std::string url;                            ///< "https://host/path", decoded and without the query.
    std::string target;                         ///< The path and query as they were sent.
    std::map<std::string, std::string> headers; ///< By lower-case name.
    std::map<std::string, std::string> fields;  ///< Of the query and of a form.
    std::string body;
};

struct Reply {
    int status = 200;
    std::string body;
    std::map<std::string, std::string> headers;
    std::chrono::milliseconds delay{0};   ///< Before the answer begins.
    bool stall = false;                   ///< No answer until `release_stalled`.
    std::optional<std::size_t> cut_after; ///< Declares the whole body, sends this much and hangs up.
    std::chrono::milliseconds drip{0};    ///< Sends the body in ten pieces with this pause before each.
    bool unframed = false;                ///< Declares no length and ends the body by hanging up, as HTTP/1.0 did.
    bool endless = false;                 ///< Sends the body again and again, unframed, until the client hangs up.
    std::chrono::milliseconds trickle{0}; ///< Sends the body a byte at a time with this pause before each, endlessly.
    bool compressible = false;            ///< Compressed when the client accepts it and the type is text.
};

Reply json_reply(const Json& body, int status = 200);

/// Every service that the launcher talks to, as one real HTTPS server on loopback. While it lives, this process and
/// its children reach it under the real host names, through `https_proxy` and `SSL_CERT_FILE`. For addresses of your
/// own use `files.example.org` and `other.example.org`. An address without a route answers 404.
class StandIn {
public:
    using Handler = std::function<Reply(const Request&)>;

    StandIn();
    ~StandIn();

    /// The newest that exists, or null.
    static StandIn* current();

    // Addresses are given decoded. A later route replaces an earlier one. Handlers run on the server's threads.
    void serve(const std::string& url, std::string body);
    void serve_json(const std::string& url, const Json& body);
    void reply(const std::string& url, Reply reply);
    void route(const std::string& url, Handler handler);
    bool has_route(const std::string& url) const;

    /// Alters the answers for every address that begins with `prefix`, for `times` requests or until `mend`:
    /// `disturb(url, [](Reply& reply) { reply.stall = true; }, 1)`.
    void disturb(const std::string& prefix, std::function<void(Reply&)> change, std::optional<int> times = {});
    /// Disturbs with the status 503.
    void refuse(const std::string& prefix, std::optional<int> times = {});
    void mend();
    void release_stalled();

    /// Drops every connection and refuses new ones.
    void set_offline(bool offline);

    /// For the connections that are opened from now on.
    void set_round_trip(std::chrono::milliseconds time);

    std::vector<Request> requests(const std::string& prefix = {}) const;
    std::size_t count(const std::string& prefix = {}) const { return requests(prefix).size(); }
    void forget_requests();
    int connections() const;
    int most_at_once() const;

private:
    class Server;

    std::unique_ptr<Server> server_;
};

} // namespace brackwood
