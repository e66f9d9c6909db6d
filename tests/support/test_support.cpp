/*
 * Polls a condition, or waits a fixed time, while the Qt event loop keeps turning, so posted
 * events and deferred deletions go on during the wait.
 */
#include "tests/support/test_support.h"

#include <QEventLoop>
#include <QThread>

namespace test_support {

bool spinUntil(const std::function<bool()>& predicate, std::chrono::milliseconds timeout) {
    QElapsedTimer timer;
    timer.start();
    while (!predicate()) {
        // At the deadline the predicate gets one last check, so a condition that came true during
        // the final pass still counts.
        if (timer.elapsed() >= timeout.count()) return predicate();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The short sleep stops the loop spinning hot, and is skipped once the condition already
        // holds.
        if (!predicate()) QThread::usleep(200);
    }
    return true;
}

void spinFor(std::chrono::milliseconds duration) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < duration.count()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::usleep(200);
    }
}

}  // namespace test_support
