#pragma once

#include <atomic>
#include <cstdint>

// The descriptors the process needs beside device sockets, kept out of the
// SocketBudget so that device sockets never take them:
// - what is open when the worker pool is first built: the standard streams,
//   the store and its lock, the main thread's wake-up, the GUI's display
//   connection (measured then);
// - each worker thread alive: its epoll set, its wake-up eventfd and the
//   epoll set of its probe reactor (perWorker);
// - what opens later: the TLS plug-in and its libraries, the log files (the
//   next one opens before the last one closes), the store's compaction copy,
//   files that operations read or write (laterNeeds);
// - the front end's threads that start later, one wake-up each (the GUI's
//   thread pools), as the front end declares them;
// - with the sanitizers, the pipes their runtime opens for its checks.
// Thread-safe.
class DescriptorReserve {
public:
    static constexpr int perWorker = 3;
    static constexpr int laterNeeds = 8;
#if defined(__SANITIZE_ADDRESS__)
    static constexpr int sanitizerNeeds = 6;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    static constexpr int sanitizerNeeds = 6;
#else
    static constexpr int sanitizerNeeds = 0;
#endif
#else
    static constexpr int sanitizerNeeds = 0;
#endif
    // Fewer workers are started rather than leave fewer device sockets.
    static constexpr std::int64_t minDeviceSockets = 16;

    static DescriptorReserve& instance();

    // The descriptors open now (Linux: /proc/self/fd); 0 when unknown.
    static int openDescriptors();

    // Measures what is open now, once: later calls keep the first figure.
    void measureBaseline();
    // Threads of the front end that start later, each with a wake-up.
    void setFrontEndThreads(int threads);
    // A worker thread's descriptors are opened / have all been closed.
    void workerStarted();
    void workerEnded();

    int liveWorkers() const { return _liveWorkers.load(); }
    // Everything above for the workers alive now.
    std::int64_t reserved() const;
    // The same with `workers` workers and none else.
    std::int64_t reservedFor(int workers) const;
    // The device sockets left under the limit with `workers` workers.
    std::int64_t deviceSocketsFor(std::uint64_t openFilesLimit, int workers) const;
    // The most workers, up to `wanted` and at least 1, that leave
    // minDeviceSockets under the limit.
    int workersFor(int wanted, std::uint64_t openFilesLimit) const;

private:
    DescriptorReserve() = default;
    std::int64_t fixedNeeds() const;
    void changed();

    std::atomic<int> _baseline{0};
    std::atomic<bool> _measured{false};
    std::atomic<int> _frontEndThreads{0};
    std::atomic<int> _liveWorkers{0};
};
