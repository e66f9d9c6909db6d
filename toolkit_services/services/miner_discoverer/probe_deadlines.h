#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <memory>

class QTimer;

// The deadlines of the probes running on one thread, on one timer (a timer
// per socket wait costs more than the probe). Each thread has its own
// queue; use it on that thread only.
class ProbeDeadlines {
public:
    using Clock = std::chrono::steady_clock;
    using Entry = std::multimap<Clock::time_point, std::function<void()>>::iterator;

    // The queue of the calling thread (made on first use).
    static ProbeDeadlines& forThisThread();

    ProbeDeadlines();
    ~ProbeDeadlines();
    ProbeDeadlines(const ProbeDeadlines&) = delete;
    ProbeDeadlines& operator=(const ProbeDeadlines&) = delete;

    // Calls `expired` from the event loop once the deadline has passed, unless cancelled first.
    Entry add(Clock::time_point deadline, std::function<void()> expired);
    void cancel(Entry entry);

private:
    void onTimer();
    void arm();

    std::multimap<Clock::time_point, std::function<void()>> _entries;
    std::unique_ptr<QTimer> _timer;
};
