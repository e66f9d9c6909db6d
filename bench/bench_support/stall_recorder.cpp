/*
 * Records main-thread stalls as a list. Each tick of a 1 ms timer compares the wall time and the
 * thread's CPU time with those of the previous tick. Gaps over 3 ms are stored with their end
 * time, so that longestEndingIn and busiestEndingIn can query any time window after stop().
 */
#include "bench/bench_support/stall_recorder.h"

#include <time.h>

#include <algorithm>

namespace {

// Gaps below this are the timer's own jitter.
constexpr double kRecordedGapMs = 3.0;

double threadCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    // Joins seconds and nanoseconds into milliseconds; for example, 2 s and 500,000 ns give
    // 2000.5.
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

}  // namespace

StallRecorder::StallRecorder() {
    _timer.setInterval(1);
    _timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&_timer, &QTimer::timeout, [this] { tick(); });
}

void StallRecorder::start() {
    _gaps.clear();
    _last = Clock::now();
    _lastCpuMs = threadCpuMs();
    _timer.start();
}

void StallRecorder::stop() {
    tick();
    _timer.stop();
}

// The window is (from, to]: a gap ending exactly at `from` belongs to the earlier window. Gives 0
// when no gap ended in it.
double StallRecorder::longestEndingIn(Clock::time_point from, Clock::time_point to) const {
    double longest = 0;
    for (const auto& gap : _gaps) {
        if (gap.end > from && gap.end <= to) longest = std::max(longest, gap.ms);
    }
    return longest;
}

double StallRecorder::busiestEndingIn(Clock::time_point from, Clock::time_point to) const {
    double busiest = 0;
    for (const auto& gap : _gaps) {
        if (gap.end > from && gap.end <= to) busiest = std::max(busiest, gap.cpuMs);
    }
    return busiest;
}

void StallRecorder::tick() {
    const auto now = Clock::now();
    const double cpu = threadCpuMs();
    const double ms = std::chrono::duration<double, std::milli>(now - _last).count();
    // Ticks 10 ms apart with 2 ms of thread CPU store a gap of 10 ms with cpuMs 2; a gap of 2 ms
    // is not stored. The last values are updated either way.
    if (ms > kRecordedGapMs) _gaps.push_back({now, ms, cpu - _lastCpuMs});
    _last = now;
    _lastCpuMs = cpu;
}
