#pragma once

#include <QTimer>

#include <chrono>
#include <vector>

// Records every gap of more than a few milliseconds between two ticks of a
// 1 ms main-thread timer, with the moment it ended (system clock, the clock
// of the tasks' start and finish times) and the main thread's CPU time in
// it, so that a run's stalls can be laid against its events afterwards. On
// a loaded machine a gap is longer than its CPU time: the thread waited for a
// core. Main thread.
class StallRecorder {
public:
    using Clock = std::chrono::system_clock;
    struct Gap {
        Clock::time_point end;
        double ms = 0;
        double cpuMs = 0;
    };

    StallRecorder();
    void start();
    void stop();

    const std::vector<Gap>& gaps() const { return _gaps; }
    // The longest gap that ended after `from` and not after `to`, in ms.
    double longestEndingIn(Clock::time_point from, Clock::time_point to) const;
    // The most main-thread CPU time of one such gap, in ms.
    double busiestEndingIn(Clock::time_point from, Clock::time_point to) const;

private:
    void tick();

    QTimer _timer;
    Clock::time_point _last;
    double _lastCpuMs = 0;
    std::vector<Gap> _gaps;
};
