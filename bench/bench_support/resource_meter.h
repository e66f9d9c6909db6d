#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>

// Process figures for the benchmarks (Linux).
class ResourceMeter {
public:
    // User plus system time of the whole process, all threads.
    static std::chrono::duration<double> cpuTime();
    // Resident set now, and the peak since the last resetPeak(), in KiB.
    static std::int64_t rssKiB();
    static std::int64_t peakRssKiB();
    static void resetPeak();
    // Gives freed heap back to the system, so that RSS shows what is held.
    static void trimHeap();
    static int openDescriptors();
};

// Samples the number of open descriptors on a thread of its own.
class DescriptorSampler {
public:
    DescriptorSampler();
    ~DescriptorSampler();
    int peak() const { return _peak.load(); }

private:
    std::atomic<bool> _running{true};
    std::atomic<int> _peak{0};
    std::thread _thread;
};
