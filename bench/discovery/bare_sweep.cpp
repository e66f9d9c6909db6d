/*
 * Sweeps a block of IPv4 addresses with plain non-blocking sockets and epoll. Up to inFlight
 * connections to port 80 are open at once. Each connection sends a minimal HTTP GET and reads
 * until the peer closes, and when it ends it is counted as answered, refused or timed out. The
 * probes map, keyed by descriptor, holds each connection's request, progress and deadline.
 * finish() removes a descriptor from epoll, closes it and drops its probe; every probe that
 * entered the map leaves it that way.
 */
#include "bench/discovery/bare_sweep.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <unordered_map>

namespace {

using Clock = std::chrono::steady_clock;

// Per-connection state. `sent` counts the request bytes already written, and `connected` is set
// once SO_ERROR shows the connect succeeded.
struct Probe {
    std::string request;
    std::size_t sent = 0;
    bool connected = false;
    Clock::time_point deadline;
};

}  // namespace

BareSweepResult bareSweep(std::uint32_t first, std::int64_t count, int inFlight, std::chrono::milliseconds timeout) {
    BareSweepResult result;
    const int epoll = epoll_create1(0);
    std::unordered_map<int, Probe> probes;
    std::int64_t next = 0;
    const auto started = Clock::now();
    char buffer[16384];

    // The probe is erased last, so a Probe reference into the map is dangling after this call.
    auto finish = [&](int fd) {
        epoll_ctl(epoll, EPOLL_CTL_DEL, fd, nullptr);
        close(fd);
        probes.erase(fd);
    };
    auto open = [&]() {
        const std::uint32_t address = first + static_cast<std::uint32_t>(next++);
        const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        sockaddr_in peer{};
        peer.sin_family = AF_INET;
        peer.sin_port = htons(80);
        peer.sin_addr.s_addr = htonl(address);
        char text[INET_ADDRSTRLEN];
        inet_ntop(AF_INET, &peer.sin_addr, text, sizeof text);
        Probe probe;
        probe.request = std::string("GET / HTTP/1.1\r\nHost: ") + text + "\r\nConnection: close\r\n\r\n";
        probe.deadline = Clock::now() + timeout;
        // A non-blocking connect normally returns EINPROGRESS. Any other failure counts as refused
        // at once, and the socket never enters the map.
        if (connect(fd, reinterpret_cast<sockaddr*>(&peer), sizeof peer) != 0 && errno != EINPROGRESS) {
            ++result.refused;
            close(fd);
            return;
        }
        epoll_event event{};
        // EPOLLOUT reports when the pending connect has finished, whether it succeeded or failed.
        event.events = EPOLLOUT | EPOLLIN | EPOLLRDHUP;
        event.data.fd = fd;
        epoll_ctl(epoll, EPOLL_CTL_ADD, fd, &event);
        probes.emplace(fd, std::move(probe));
    };

    epoll_event events[512];
    while (next < count || !probes.empty()) {
        while (next < count && static_cast<int>(probes.size()) < inFlight) open();
        // The 10 ms limit keeps the deadline scan below running even when no events arrive.
        const int ready = epoll_wait(epoll, events, 512, 10);
        for (int i = 0; i < ready; ++i) {
            const int fd = events[i].data.fd;
            auto it = probes.find(fd);
            if (it == probes.end()) continue;
            Probe& probe = it->second;
            if (!probe.connected) {
                int error = 0;
                socklen_t length = sizeof error;
                // The first event after connect carries its outcome in SO_ERROR, and a nonzero
                // value counts as refused.
                getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length);
                if (error != 0) {
                    ++result.refused;
                    finish(fd);
                    continue;
                }
                probe.connected = true;
            }
            // A partial send is continued on later writable events. Once the whole request is out,
            // the interest drops EPOLLOUT, so a writable socket no longer wakes the loop.
            if (probe.sent < probe.request.size() && (events[i].events & EPOLLOUT)) {
                const ssize_t n = send(fd, probe.request.data() + probe.sent, probe.request.size() - probe.sent,
                                       MSG_NOSIGNAL);
                if (n > 0) probe.sent += static_cast<std::size_t>(n);
                if (probe.sent == probe.request.size()) {
                    epoll_event event{};
                    event.events = EPOLLIN | EPOLLRDHUP;
                    event.data.fd = fd;
                    epoll_ctl(epoll, EPOLL_CTL_MOD, fd, &event);
                }
            }
            if (events[i].events & (EPOLLIN | EPOLLRDHUP | EPOLLHUP | EPOLLERR)) {
                bool closed = false;
                // Drains and discards all data available now. n == 0 is the peer's close, EAGAIN
                // means more may come later, and any other error also ends the probe, which is
                // then counted as answered.
                for (;;) {
                    const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
                    if (n > 0) continue;
                    if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) closed = true;
                    break;
                }
                if (closed) {
                    ++result.answered;
                    finish(fd);
                }
            }
        }
        const auto now = Clock::now();
        for (auto it = probes.begin(); it != probes.end();) {
            // Deadlines are set when a connection is opened and cover connect, send and read
            // together.
            if (it->second.deadline <= now) {
                ++result.timedOut;
                const int fd = it->first;
                // The iterator is advanced before finish() erases its entry, which would
                // invalidate it.
                ++it;
                finish(fd);
            } else {
                ++it;
            }
        }
    }
    close(epoll);
    // Wall time covers the whole sweep, from before the first connection was opened.
    result.wall = Clock::now() - started;
    return result;
}
