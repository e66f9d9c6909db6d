#pragma once

#include <QTimer>

#include <atomic>
#include <chrono>
#include <memory>

// Gives the free heap that the allocator keeps back to the system, on a
// background thread, a little after each new miners list is shown. Each
// refresh and discovery of a large fleet frees many small blocks in the
// arenas of the threads that made them (device workers, sorts), and glibc
// keeps those pages, so without a trim the resident set climbs with every
// re-scan. At most one trim runs at a time, and trims start at least
// `minimumGap` apart. Where the allocator has no trim this does nothing.
// Main thread.
class HeapTrimmer {
public:
    explicit HeapTrimmer(std::chrono::milliseconds delay = std::chrono::seconds(2),
                         std::chrono::milliseconds minimumGap = std::chrono::seconds(20));
    HeapTrimmer(const HeapTrimmer&) = delete;
    HeapTrimmer& operator=(const HeapTrimmer&) = delete;

    // A new list was shown: a trim follows after the delay (or the rest of the gap).
    void schedule();
    // Trims on the calling thread; true where the allocator gave memory back.
    static bool trimNow();

private:
    void start();

    std::chrono::milliseconds _delay;
    std::chrono::milliseconds _minimumGap;
    QTimer _timer;
    std::chrono::steady_clock::time_point _lastStart{};
    std::shared_ptr<std::atomic<bool>> _running = std::make_shared<std::atomic<bool>>(false);
};
