#pragma once

#include <QString>
#include <QThread>

#include <functional>
#include <map>
#include <memory>
#include <shared_mutex>

#include "tools/device_simulator/request_log.h"

class QObject;

namespace device_simulator {

class DeviceRuntime;

// The simulator's thread and the devices that live on it. Shared by the
// simulator and its device handles.
class SimulatorCore {
public:
    SimulatorCore();
    ~SimulatorCore();

    // Runs fn on the simulator thread and waits (at once when called there);
    // rethrows what fn throws. Returns false when the simulator has stopped.
    bool run(const std::function<void()>& fn);
    void stop();

    RequestLog& log() { return _log; }

    // Simulator thread only.
    std::map<QString, std::unique_ptr<DeviceRuntime>>& devices() { return _devices; }
    DeviceRuntime* find(const QString& name);
    int nextDeviceNumber() { return ++_deviceCounter; }

private:
    std::shared_mutex _mutex;
    bool _running = false;
    QThread _thread;
    QObject* _context = nullptr;
    RequestLog _log;
    std::map<QString, std::unique_ptr<DeviceRuntime>> _devices;
    int _deviceCounter = 0;
};

}  // namespace device_simulator
