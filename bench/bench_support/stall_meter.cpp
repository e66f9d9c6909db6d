/*
 * Measures main-thread stalls: a 1 ms precise timer calls tick(), which keeps the largest gap in
 * nanoseconds between consecutive calls. stop() takes one last tick, so a stall still running is
 * counted.
 */
#include "bench/bench_support/stall_meter.h"

#include <algorithm>

StallMeter::StallMeter() {
    _timer.setInterval(1);
    _timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&_timer, &QTimer::timeout, [this] { tick(); });
}

void StallMeter::start() {
    _longest = 0;
    _clock.start();
    _last = 0;
    _timer.start();
}

double StallMeter::stop() {
    tick();
    _timer.stop();
    return static_cast<double>(_longest) / 1e6;
}

void StallMeter::tick() {
    const qint64 now = _clock.nsecsElapsed();
    _longest = std::max(_longest, now - _last);
    _last = now;
}
