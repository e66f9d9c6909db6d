/*
 * Handle methods forward to the shared core. Log reads and clears go to the core's log by device
 * name. Fault, configuration and state calls run on the simulator thread through run and look the
 * device up by name each time, so a removed device or a stopped core makes them do nothing. In
 * that case state returns an empty JSON value.
 */
#include "tools/device_simulator/simulated_device.h"

#include <stdexcept>

#include "tools/device_simulator/device_runtime.h"
#include "tools/device_simulator/simulator_core.h"
#include "tools/device_simulator/statistics_failure.h"

namespace device_simulator {

SimulatedDevice::SimulatedDevice(std::shared_ptr<SimulatorCore> core, QString name, QString family,
                                 QHostAddress address, std::map<QString, quint16> ports)
    : _core(std::move(core)),
      _name(std::move(name)),
      _family(std::move(family)),
      _address(std::move(address)),
      _ports(std::move(ports)) {}

quint16 SimulatedDevice::port(const QString& role) const {
    const auto it = _ports.find(role);
    return it == _ports.end() ? 0 : it->second;
}

QString SimulatedDevice::ip(const QString& role, quint16 defaultPort) const {
    const quint16 p = port(role);
    // Port 80 with the default of 80 gives the bare address; 8080 gives "address:8080". A missing
    // role also gives the bare address.
    if (p == 0 || p == defaultPort) return addressText();
    return addressText() + QLatin1Char(':') + QString::number(p);
}

std::vector<RequestLogEntry> SimulatedDevice::log() const {
    return _core->log().entriesFor(_name);
}

void SimulatedDevice::clearLog() {
    _core->log().clearFor(_name);
}

void SimulatedDevice::setFaults(std::vector<FaultRule> faults) {
    _core->run([&] {
        if (auto* d = _core->find(_name)) d->setFaults(std::move(faults));
    });
}

void SimulatedDevice::addFault(FaultRule fault) {
    // Read, append and write happen inside one run call on the simulator thread, so no other call
    // interleaves with them. Capturing by reference works because run waits.
    _core->run([&] {
        if (auto* d = _core->find(_name)) {
            auto faults = d->faults();
            faults.push_back(std::move(fault));
            d->setFaults(std::move(faults));
        }
    });
}

void SimulatedDevice::clearFaults() {
    setFaults({});
}

void SimulatedDevice::failStatistics(int reads) {
    // rules throws for an unknown family before any fault is added, and reads of zero or less add
    // nothing.
    for (auto& rule : StatisticsFailure::rules(_family, reads)) addFault(std::move(rule));
}

void SimulatedDevice::configure(const nlohmann::ordered_json& patch) {
    _core->run([&] {
        if (auto* d = _core->find(_name)) d->family().configure(patch);
    });
}

nlohmann::ordered_json SimulatedDevice::state() const {
    nlohmann::ordered_json out;
    _core->run([&] {
        if (auto* d = _core->find(_name)) out = d->family().state();
    });
    return out;
}

void SimulatedDevice::withFamily(const std::function<void(DeviceFamily&)>& fn) const {
    _core->run([&] {
        if (auto* d = _core->find(_name)) fn(d->family());
    });
}

}  // namespace device_simulator
