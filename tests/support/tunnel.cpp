/*
 * Accepts clients on a loopback port of the kernel's choosing and joins each one to the target
 * port. One thread accepts, and each client gets a thread of its own that answers the CONNECT and
 * then copies bytes both ways until either end stops. The mutex covers the refusing flag and the
 * set of open clients, through which another thread can cut the tunnels.
 */
#include "support/tunnel.hpp"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <string>

namespace brackwood {

namespace {

int open_socket()
{
    const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int on = 1;
    setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
    return socket;
}

sockaddr_in loopback(int port)
{
    return {.sin_family = AF_INET, .sin_port = htons(port), .sin_addr = {htonl(INADDR_LOOPBACK)}};
}

bool send_all(int socket, std::string_view bytes)
{
    return send(socket, bytes.data(), bytes.size(), MSG_NOSIGNAL) == std::ssize(bytes);
}

bool agree_to_connect(int client)
{
    std::string request;
    // Read byte by byte, so that what follows the blank line stays in the socket for the relay.
    for (char byte = 0; !request.ends_with("\r\n\r\n"); request += byte) {
        if (recv(client, &byte, 1, 0) != 1)
            return false;
    }
    return request.starts_with("CONNECT ") && send_all(client, "HTTP/1.1 200 OK\r\n\r\n");
}

void relay(int client, int server, std::chrono::milliseconds round_trip)
{
    std::array<pollfd, 2> ends{{{client, POLLIN}, {server, POLLIN}}};
    std::string block(std::size_t{256} * 1024, '\0');
    while (poll(ends.data(), ends.size(), -1) > 0 || errno == EINTR) {
        for (const auto& end : ends) {
            if (end.revents == 0)
                continue;
            // Sleeping before the read lets bytes that arrive meanwhile share one delay. Both
            // directions use this thread, so the server's bytes wait too.
            if (end.fd == client)
                std::this_thread::sleep_for(round_trip);
            const auto count = recv(end.fd, block.data(), block.size(), 0);
            if (count <= 0 || !send_all(end.fd == client ? server : client, std::string_view(block).substr(0, count)))
                return;
        }
    }
}

} // namespace

Tunnel::Tunnel(int target_port) : target_port_(target_port), listener_(open_socket())
{
    auto address = loopback(0);
    socklen_t size = sizeof(address);
    if (bind(listener_, reinterpret_cast<sockaddr*>(&address), size) != 0 || listen(listener_, SOMAXCONN) != 0)
        throw std::system_error(errno, std::generic_category(), "Unable to listen on loopback");
    // The bind asked for port 0, so only now is the real port known.
    getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size);
    port_ = ntohs(address.sin_port);
    acceptor_ = std::jthread([this] { accept_clients(); });
}

// Refusing ends the relays, and shutting the listener down ends the accept. The acceptor is joined
// before the relays are cleared, as it adds to them. The mutex must be free here, since each relay
// takes it to finish.
Tunnel::~Tunnel()
{
    set_refusing(true);
    shutdown(listener_, SHUT_RDWR);
    acceptor_.join();
    relays_.clear();
    close(listener_);
}

void Tunnel::set_refusing(bool refusing)
{
    const std::scoped_lock lock(mutex_);
    refusing_ = refusing;
    if (refusing) {
        // Only shut down, which wakes the relay; the serving thread closes the descriptor itself.
        for (const int client : clients_)
            shutdown(client, SHUT_RDWR);
    }
}

void Tunnel::accept_clients()
{
    for (;;) {
        const int client = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0 && errno != EINTR)
            return;
        const std::scoped_lock lock(mutex_);
        if (client < 0 || refusing_) {
            close(client);
            continue;
        }
        ++connections_;
        clients_.insert(client);
        relays_.emplace_back([this, client] { serve(client); });
    }
}

void Tunnel::serve(int client)
{
    const int server = open_socket();
    const auto address = loopback(target_port_);
    if (agree_to_connect(client) && connect(server, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0)
        relay(client, server, round_trip_);
    close(server);

    // Erased and closed under one lock, so `set_refusing` cannot shut down a number that was given
    // to another socket.
    const std::scoped_lock lock(mutex_);
    clients_.erase(client);
    close(client);
}

} // namespace brackwood
