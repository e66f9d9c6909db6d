#pragma once

#include <QString>

#include <nlohmann/json.hpp>

#include <memory>
#include <vector>

#include "tools/device_simulator/device_description.h"
#include "tools/device_simulator/request_log.h"
#include "tools/device_simulator/simulated_device.h"

namespace device_simulator {

class SimulatorCore;

// Simulated devices on loopback addresses, served from a thread of their
// own (a blocked caller thread still gets answers). Every method may be
// called from any thread. Destroying the simulator closes every listener and
// connection and stops the thread.
//
//   DeviceSimulator sim;
//   auto dev = sim.addDevice("quorrel");            // random 127.x.y.z, port 80
//   miner ip: dev->ip(); requests: dev->log()
class DeviceSimulator {
public:
    DeviceSimulator();
    ~DeviceSimulator();
    DeviceSimulator(const DeviceSimulator&) = delete;
    DeviceSimulator& operator=(const DeviceSimulator&) = delete;

    // Binds the device's ports and starts serving. Throws std::runtime_error
    // (unknown family, address or port not free, bad description).
    std::shared_ptr<SimulatedDevice> addDevice(const DeviceDescription& description);
    std::shared_ptr<SimulatedDevice> addDevice(const QString& family,
                                               const nlohmann::ordered_json& config = nlohmann::ordered_json::object());
    // Closes the device's listeners and connections.
    void removeDevice(const QString& name);
    std::shared_ptr<SimulatedDevice> device(const QString& name) const;
    std::vector<std::shared_ptr<SimulatedDevice>> devices() const;

    // Every request of every device, in arrival order (a copy).
    std::vector<RequestLogEntry> log() const;
    void clearLog();
    RequestLog& requestLog();

private:
    std::shared_ptr<SimulatorCore> _core;
};

}  // namespace device_simulator
