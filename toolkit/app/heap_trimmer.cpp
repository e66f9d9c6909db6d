/*
 * Returns freed heap memory to the system through glibc's malloc_trim, off the main thread.
 * schedule() restarts a single-shot timer whose timeout calls start(). start() claims the shared
 * running flag, then detaches a coroutine that trims on a BackgroundJob and clears the flag.
 */
#include "toolkit/app/heap_trimmer.h"

#include <algorithm>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "toolkit/bloc/background_job.h"
#include "toolkit_services/util/detach.h"

HeapTrimmer::HeapTrimmer(std::chrono::milliseconds delay, std::chrono::milliseconds minimumGap)
    : _delay(delay), _minimumGap(minimumGap) {
    _timer.setSingleShot(true);
    QObject::connect(&_timer, &QTimer::timeout, [this] { start(); });
}

void HeapTrimmer::schedule() {
    using namespace std::chrono;
    const auto sinceLast = duration_cast<milliseconds>(steady_clock::now() - _lastStart);
    // Takes the longer of the delay and the rest of the gap; each call restarts the wait. With a 2
    // s delay, a 20 s gap and the last start 5 s ago, it waits 15 s. Before the first trim,
    // _lastStart is the clock's epoch, so the delay wins.
    _timer.start(std::max(_delay, _minimumGap - sinceLast));
}

bool HeapTrimmer::trimNow() {
#if defined(__GLIBC__)
    return malloc_trim(0) != 0;
#else
    return false;
#endif
}

void HeapTrimmer::start() {
    // A trim still running takes what this one would have.
    if (_running->exchange(true)) return;
    _lastStart = std::chrono::steady_clock::now();
    // The coroutine holds its own reference, so it can clear the flag even after the trimmer is
    // gone.
    auto running = _running;
    detach(
        [](std::shared_ptr<std::atomic<bool>> running) -> QCoro::Task<void> {
            co_await BackgroundJob::run<bool>([] { return trimNow(); });
            running->store(false);
        }(running),
        QStringLiteral("Trimming the heap"));
}
