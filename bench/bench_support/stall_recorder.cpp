#include "bench/bench_support/stall_recorder.h"

#include <algorithm>

namespace {

// Gaps below this are the timer's own jitter.
constexpr double kRecordedGapMs = 3.0;

}  // namespace

StallRecorder::StallRecorder() {
    _timer.setInterval(1);
    _timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&_timer, &QTimer::timeout, [this] { tick(); });
}

void StallRecorder::start() {
    _gaps.clear();
    _last = Clock::now();
    _timer.start();
}

void StallRecorder::stop() {
    tick();
    _timer.stop();
}

double StallRecorder::longestEndingIn(Clock::time_point from, Clock::time_point to) const {
    double longest = 0;
    for (const auto& gap : _gaps) {
        if (gap.end > from && gap.end <= to) longest = std::max(longest, gap.ms);
    }
    return longest;
}

void StallRecorder::tick() {
    const auto now = Clock::now();
    const double ms = std::chrono::duration<double, std::milli>(now - _last).count();
    if (ms > kRecordedGapMs) _gaps.push_back({now, ms});
    _last = now;
}
