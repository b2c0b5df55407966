#pragma once

#include <atomic>
#include <list>
#include <mutex>
#include <set>
#include <thread>

namespace brackwood {

/// An HTTP proxy on loopback that answers every CONNECT, whatever its host, with a tunnel to one local port.
class Tunnel {
public:
    explicit Tunnel(int target_port);
    ~Tunnel();

    int port() const { return port_; }
    int connections() const { return connections_; }

    /// While refusing, it drops the tunnels that are open and hangs up on new clients.
    void set_refusing(bool refusing);

    /// Holds back whatever a client sends, as a distant server would seem to.
    void set_round_trip(std::chrono::milliseconds time) { round_trip_ = time; }

private:
    void accept_clients();
    void serve(int client);

    const int target_port_;
    int listener_;
    int port_;
    std::atomic<int> connections_ = 0;
    std::atomic<std::chrono::milliseconds> round_trip_{};
    std::mutex mutex_;
    bool refusing_ = false;
    std::set<int> clients_;
    std::list<std::jthread> relays_;
    std::jthread acceptor_;
};

} // namespace brackwood
