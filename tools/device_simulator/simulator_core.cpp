/*
 * Owns one Qt thread with a context object living on it. run moves callables onto that thread with
 * a blocking queued call, under a shared lock so stop cannot end the thread while calls are in
 * flight. stop clears _running under an exclusive lock, destroys the devices on the thread, then
 * quits and joins it.
 */
#include "tools/device_simulator/simulator_core.h"

#include <QMetaObject>
#include <QObject>

#include "tools/device_simulator/device_runtime.h"
#if defined(Q_OS_LINUX)
#include "toolkit_services/services/isolate_service/epoll_event_dispatcher.h"
#endif

namespace device_simulator {

SimulatorCore::SimulatorCore() {
    _thread.setObjectName(QStringLiteral("device-simulator"));
#if defined(Q_OS_LINUX)
    // Thousands of listeners: a wake-up must not hand every one to poll().
    _thread.setEventDispatcher(new EpollEventDispatcher());
#endif
    _context = new QObject();
    _context->moveToThread(&_thread);
    _thread.start();
    _running = true;
}

SimulatorCore::~SimulatorCore() {
    stop();
    // The context is deleted only after stop has joined the thread.
    delete _context;
}

bool SimulatorCore::run(const std::function<void()>& fn) {
    if (QThread::currentThread() == &_thread) {
        // A blocking queued call into the thread's own event loop would deadlock, so fn runs
        // directly.
        fn();
        return true;
    }
    // The shared lock is held through the wait, so stop's exclusive lock waits until in-flight
    // calls return.
    std::shared_lock lock(_mutex);
    if (!_running) return false;
    std::exception_ptr error;
    QMetaObject::invokeMethod(
        _context,
        [&] {
            try {
                fn();
            } catch (...) {
                // The exception is captured on the simulator thread and rethrown in the caller's
                // thread below.
                error = std::current_exception();
            }
        },
        Qt::BlockingQueuedConnection);
    if (error) std::rethrow_exception(error);
    return true;
}

void SimulatorCore::stop() {
    {
        std::unique_lock lock(_mutex);
        if (!_running) return;
        _running = false;
    }
    // Devices are destroyed on the thread their objects live on, before that thread stops.
    QMetaObject::invokeMethod(_context, [this] { _devices.clear(); }, Qt::BlockingQueuedConnection);
    _thread.quit();
    _thread.wait();
}

DeviceRuntime* SimulatorCore::find(const QString& name) {
    const auto it = _devices.find(name);
    return it == _devices.end() ? nullptr : it->second.get();
}

}  // namespace device_simulator
