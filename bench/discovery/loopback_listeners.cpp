/*
 * Opens a port-80 TCP listener on each of `count` consecutive loopback addresses starting at
 * `first`. For the black-hole kind, it also connects one client socket to each listener and never
 * accepts it. Listeners and fillers share one descriptor vector, which the destructor closes.
 * Binding retries while the address is still in use. Any failed bind, listen or filler connect
 * throws.
 */
#include "bench/discovery/loopback_listeners.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <stdexcept>
#include <string>
#include <thread>

namespace {

sockaddr_in addressOf(std::uint32_t address) {
    sockaddr_in out{};
    out.sin_family = AF_INET;
    out.sin_port = htons(80);
    out.sin_addr.s_addr = htonl(address);
    return out;
}

// The simulator of an earlier step ends its shard processes after itself:
// their listeners may hold an address for a moment longer.
bool bindSoon(int listener, const sockaddr_in& address) {
    // A bind still refused after 15 s of 100 ms retries is reported to the constructor as a
    // failure.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    for (;;) {
        if (bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) return true;
        // Only EADDRINUSE is waited out. Any other bind error returns false at once, with errno
        // still set by bind for the caller's message.
        if (errno != EADDRINUSE || std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

}  // namespace

LoopbackListeners::LoopbackListeners(std::uint32_t first, int count, Kind kind) {
    for (int i = 0; i < count; ++i) {
        const sockaddr_in address = addressOf(first + static_cast<std::uint32_t>(i));
        const int listener = socket(AF_INET, SOCK_STREAM, 0);
        const int on = 1;
        setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        // A short-circuit keeps listen from running on a socket whose bind failed, so errno then
        // still comes from bind.
        if (!bindSoon(listener, address) || listen(listener, kind == Kind::blackHole ? 0 : 64) != 0) {
            // The message is taken before close, because close may overwrite errno.
            const std::string reason = std::strerror(errno);
            close(listener);
            throw std::runtime_error("cannot listen on a loopback address: " + reason);
        }
        _descriptors.push_back(listener);
        if (kind == Kind::blackHole) {
            // One connection that is never accepted fills the queue of a listener with backlog 0.
            const int filler = socket(AF_INET, SOCK_STREAM, 0);
            // This blocking connect succeeds because the kernel completes the handshake into the
            // listener's queue without an accept. Later connects to that address then find the
            // queue full.
            if (connect(filler, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
                close(filler);
                throw std::runtime_error("cannot fill a listener's queue");
            }
            _descriptors.push_back(filler);
        }
    }
}

LoopbackListeners::~LoopbackListeners() {
    for (const int fd : _descriptors) close(fd);
}
