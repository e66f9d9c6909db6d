#pragma once

#include <chrono>
#include <cstdint>

// The probe of a range written plainly: non-blocking sockets on one thread
// (epoll), the same GET, at most `inFlight` at a time; reads each reply
// until the peer closes. The yardstick for the toolkit's sweep.
struct BareSweepResult {
    std::chrono::duration<double> wall{};
    std::int64_t refused = 0;
    std::int64_t answered = 0;
    std::int64_t timedOut = 0;
};

// Addresses from `first` (host order) on, `count` of them, port 80.
BareSweepResult bareSweep(std::uint32_t first, std::int64_t count, int inFlight, std::chrono::milliseconds timeout);
