/*
 * Runs an HTTPS server on loopback behind a CONNECT tunnel, and points the process at both through
 * environment variables. A request is turned into a plain record, logged, matched by its exact
 * address to a handler, altered by the disturbances whose prefix fits, held back if the reply asks
 * for it, and then sent with the framing that the reply describes. The connection threads and the
 * test share the routes, disturbances, log and counters under one mutex, and a condition variable
 * wakes held answers on release or shutdown.
 */
#include "support/stand_in.hpp"

#include "support/certificate.hpp"
#include "support/tunnel.hpp"

#include <httplib.h>

#include <condition_variable>

namespace brackwood {

namespace {

/// httplib keeps a thread for each open connection, and its own pool is too small for that.
class ThreadForEachConnection final : public httplib::TaskQueue {
    void enqueue(std::function<void()> serve) override { threads_.emplace_back(std::move(serve)); }
    // Destroying a jthread joins it, so this returns only once the work of each connection has
    // ended.
    void shutdown() override { threads_.clear(); }

    std::list<std::jthread> threads_;
};

Request describe(const httplib::Request& received)
{
    Request request{received.method, "https://" + received.get_header_value("Host") + received.path, received.target};
    for (const auto& [name, value] : received.headers)
        request.headers[to_lower(name)] = value;
    request.fields.insert(received.params.begin(), received.params.end());
    request.body = received.body;
    return request;
}

void send(Reply reply, httplib::Response& response)
{
    response.status = reply.status;
    const auto type = reply.headers.extract("Content-Type");
    const std::string content_type = type ? type.mapped() : "application/octet-stream";
    response.headers.insert(reply.headers.begin(), reply.headers.end());
    // Returns before the provider, whose modulus by the body's size would divide by zero. Drip,
    // trickle and endless thus do nothing for an empty body.
    if (reply.body.empty())
        return;
    if (reply.compressible) {
        response.set_content(reply.body, content_type);
        return;
    }

    // A provider also keeps httplib from compressing the body.
    const bool declares_own_length =
        reply.unframed || reply.endless || reply.trickle.count() > 0 || reply.headers.contains("Content-Length");
    // Read before the next statement moves the reply, and its body with it, into the provider.
    const auto size = reply.body.size();
    auto provide = [reply = std::move(reply)](std::size_t offset, httplib::DataSink& sink) {
        if (reply.endless)
            return sink.write(reply.body.data(), reply.body.size());
        if (reply.trickle.count() > 0) {
            std::this_thread::sleep_for(reply.trickle);
            // The offset keeps growing while the body repeats: with three bytes, offset 4 sends
            // the byte at 1.
            return sink.write(reply.body.data() + offset % reply.body.size(), 1);
        }
        const auto end = std::min(reply.cut_after.value_or(reply.body.size()), reply.body.size());
        // Rounded up so that ten pieces suffice: 1000 bytes go out as nine pieces of 101 and a
        // last one of 91.
        const auto piece = reply.drip.count() > 0 ? reply.body.size() / 10 + 1 : end;
        std::this_thread::sleep_for(reply.drip);
        // False makes httplib give up the connection. With 100 bytes declared and a cut after 40,
        // the first call sends 40 and the second, at offset 40, returns false.
        return offset < end && sink.write(reply.body.data() + offset, std::min(piece, end - offset));
    };
    // Without a size httplib adds no length, so either the reply's own Content-Length stands or
    // hanging up ends the body.
    if (declares_own_length)
        response.set_content_provider(content_type, std::move(provide));
    else
        response.set_content_provider(
            size, content_type,
            [provide = std::move(provide)](auto offset, auto, auto& sink) { return provide(offset, sink); });
}

} // namespace

class StandIn::Server {
public:
    struct Disturbance {
        std::string prefix;
        std::function<void(Reply&)> change;
        std::optional<int> times;
    };

    Server()
    {
        write_service_certificate(folder_ / "certificate.pem", folder_ / "key.pem");
        https_.emplace((folder_ / "certificate.pem").c_str(), (folder_ / "key.pem").c_str());
        https_->new_task_queue = [] { return new ThreadForEachConnection; };
        https_->set_keep_alive_max_count(1'000'000).set_keep_alive_timeout(600).set_tcp_nodelay(true);
        const auto handler = [this](const auto& request, auto& response) { send(answer(describe(request)), response); };
        https_->Get(".*", handler).Post(".*", handler);

        // The default options share the port with other tests' servers, and the default backlog is five.
        int listener = -1;
        // Runs while bind_to_any_port makes the socket, so `listener` is set before the second
        // listen, which merely changes the backlog.
        https_->set_socket_options([&listener](int socket) { listener = socket; });
        tunnel.emplace(https_->bind_to_any_port("127.0.0.1"));
        listen(listener, SOMAXCONN);
        listening_ = std::jthread([this] { https_->listen_after_bind(); });
        while (!https_->is_running())
            std::this_thread::yield();
        proxy_.emplace("https_proxy", fmt::format("http://127.0.0.1:{}", tunnel->port()));
    }

    // Held answers are let go first, because their connection threads must finish before the
    // listening thread can be joined. Dropping the tunnel then ends idle connections, which could
    // otherwise linger for the 600 seconds of the keep-alive.
    ~Server()
    {
        {
            const std::scoped_lock lock(mutex);
            closing_ = true;
        }
        woken.notify_all();
        tunnel.reset();
        https_->stop();
    }

    std::mutex mutex;
    std::condition_variable woken;
    // Shared, so that a handler that is running outlives the replacement of its route.
    std::map<std::string, std::shared_ptr<const Handler>> routes;
    std::vector<Disturbance> disturbances;
    std::vector<Request> requests;
    int releases = 0;
    int most_at_once = 0;
    std::optional<Tunnel> tunnel;

private:
    // The lock is not held while the handler and the changes run, so they may call the StandIn's
    // own methods. The number of releases is noted before that, so a release during the handler
    // also frees this answer. Held answers count as under way until their wait ends.
    Reply answer(const Request& request)
    {
        std::unique_lock lock(mutex);
        requests.push_back(request);
        most_at_once = std::max(most_at_once, ++at_once_);
        const int releases_before = releases;
        const auto found = routes.find(request.url);
        const auto handler = found != routes.end() ? found->second : nullptr;
        const auto changes = changes_for(request.url);
        lock.unlock();

        auto reply = handler ? (*handler)(request) : Reply{.status = 404};
        for (const auto& change : changes)
            change(reply);

        lock.lock();
        woken.wait(lock, [&] { return closing_ || !reply.stall || releases != releases_before; });
        if (reply.delay.count() > 0)
            woken.wait_for(lock, reply.delay, [this] { return closing_; });
        --at_once_;
        return reply;
    }

    std::vector<std::function<void(Reply&)>> changes_for(const std::string& url)
    {
        std::vector<std::function<void(Reply&)>> changes;
        for (auto& [prefix, change, times] : disturbances) {
            // With `times` at 1, the first match sees 1 and is altered, and the next sees 0 and is
            // not. An empty `times` never runs out.
            if (url.starts_with(prefix) && (!times || (*times)-- > 0))
                changes.push_back(change);
        }
        return changes;
    }

    int at_once_ = 0;
    bool closing_ = false;
    TempDir folder_;
    ScopedVariable trust_{"SSL_CERT_FILE", (folder_ / "certificate.pem").string()};
    std::optional<ScopedVariable> proxy_;
    std::optional<httplib::SSLServer> https_;
    // Declared last, so that it is joined before the server whose loop it runs is destroyed.
    std::jthread listening_;
};

Reply json_reply(const Json& body, int status)
{
    return {.status = status, .body = dump_json(body, -1), .headers = {{"Content-Type", "application/json"}}};
}

namespace {
std::vector<StandIn*> existing;
}

StandIn::StandIn() : server_(std::make_unique<Server>())
{
    existing.push_back(this);
}

StandIn::~StandIn()
{
    std::erase(existing, this);
}

StandIn* StandIn::current()
{
    return existing.empty() ? nullptr : existing.back();
}

bool StandIn::has_route(const std::string& url) const
{
    const std::scoped_lock lock(server_->mutex);
    return server_->routes.contains(url);
}

void StandIn::serve(const std::string& url, std::string body)
{
    reply(url, {.body = std::move(body)});
}

void StandIn::serve_json(const std::string& url, const Json& body)
{
    reply(url, json_reply(body));
}

void StandIn::reply(const std::string& url, Reply reply)
{
    route(url, [reply = std::move(reply)](const Request&) { return reply; });
}

void StandIn::route(const std::string& url, Handler handler)
{
    const std::scoped_lock lock(server_->mutex);
    server_->routes[url] = std::make_shared<const Handler>(std::move(handler));
}

void StandIn::disturb(const std::string& prefix, std::function<void(Reply&)> change, std::optional<int> times)
{
    const std::scoped_lock lock(server_->mutex);
    server_->disturbances.push_back({prefix, std::move(change), times});
}

void StandIn::refuse(const std::string& prefix, std::optional<int> times)
{
    // The handler still runs and the request is still logged; the body and headers stay as they
    // were.
    disturb(
        prefix, [](Reply& reply) { reply.status = 503; }, times);
}

// Answers that are already stalled stay so until `release_stalled`, since their changes were
// applied before.
void StandIn::mend()
{
    const std::scoped_lock lock(server_->mutex);
    server_->disturbances.clear();
}

void StandIn::release_stalled()
{
    const std::scoped_lock lock(server_->mutex);
    ++server_->releases;
    server_->woken.notify_all();
}

void StandIn::set_offline(bool offline)
{
    server_->tunnel->set_refusing(offline);
}

void StandIn::set_round_trip(std::chrono::milliseconds time)
{
    server_->tunnel->set_round_trip(time);
}

std::vector<Request> StandIn::requests(const std::string& prefix) const
{
    const std::scoped_lock lock(server_->mutex);
    std::vector<Request> matching;
    std::ranges::copy_if(server_->requests, std::back_inserter(matching),
                         [&](const Request& request) { return request.url.starts_with(prefix); });
    return matching;
}

void StandIn::forget_requests()
{
    const std::scoped_lock lock(server_->mutex);
    server_->requests.clear();
}

int StandIn::connections() const
{
    return server_->tunnel->connections();
}

int StandIn::most_at_once() const
{
    const std::scoped_lock lock(server_->mutex);
    return server_->most_at_once;
}

} // namespace brackwood
