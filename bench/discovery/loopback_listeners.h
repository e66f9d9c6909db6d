#pragma once

#include <cstdint>
#include <vector>

// Port-80 listeners on consecutive loopback addresses that never answer.
// Connecting: either the handshake completes and nothing is ever read or
// written (silent), or the SYN is dropped because the listener's queue is
// held full by a connection of our own (black hole: the connect waits out
// its time-out). Closed with the object.
class LoopbackListeners {
public:
    enum class Kind { silent, blackHole };

    // Throws std::runtime_error when an address cannot be bound.
    LoopbackListeners(std::uint32_t first, int count, Kind kind);
    ~LoopbackListeners();
    LoopbackListeners(const LoopbackListeners&) = delete;
    LoopbackListeners& operator=(const LoopbackListeners&) = delete;

private:
    std::vector<int> _descriptors;
};
