/*
 * Grabs widgets into PNG files in the output directory and counts successful writes, while waitFor
 * and settle keep the Qt event loop running so the window can update before a capture.
 */
#include "tools/screenshots/screen_driver.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>

#include <cstdio>

bool ScreenDriver::waitFor(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        // The condition is tested before the timeout, so one that holds is reported true even
        // after the time is up.
        if (timer.elapsed() > timeout.count()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return true;
}

void ScreenDriver::settle(std::chrono::milliseconds time) {
    // A condition that never holds runs the event loop for the full time.
    waitFor([] { return false; }, time);
}

bool ScreenDriver::save(QWidget* widget, const QString& name) {
    if (widget == nullptr) return false;
    // An empty name falls back to the widget's objectName, e.g. "main" gives main.png.
    const QString file = _out.filePath((name.isEmpty() ? widget->objectName() : name) + QStringLiteral(".png"));
    const bool ok = widget->grab().save(file);
    std::printf("%s %s\n", ok ? "wrote" : "FAILED", qPrintable(file));
    if (ok) ++_saved;
    return ok;
}
