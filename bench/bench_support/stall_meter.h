#pragma once

#include <QElapsedTimer>
#include <QTimer>

// The longest gap between two ticks of a 1 ms main-thread timer, from start()
// to stop(). Main thread.
class StallMeter {
public:
    StallMeter();
    void start();
    // Stops it and gives the longest gap in milliseconds.
    double stop();

private:
    void tick();

    QTimer _timer;
    QElapsedTimer _clock;
    qint64 _last = 0;
    qint64 _longest = 0;
};
