/*
 * Forwards each call to a shared SimulatorCore, running the work on devices through _core->run,
 * while the log calls go straight to the core's RequestLog. Handles given to callers are new
 * SimulatedDevice objects built from the core, name, family, address and ports.
 */
#include "tools/device_simulator/device_simulator.h"

#include <stdexcept>

#include "tools/device_simulator/device_runtime.h"
#include "tools/device_simulator/family_registry.h"
#include "tools/device_simulator/simulator_core.h"

namespace device_simulator {

DeviceSimulator::DeviceSimulator() : _core(std::make_shared<SimulatorCore>()) {}

DeviceSimulator::~DeviceSimulator() {
    _core->stop();
}

std::shared_ptr<SimulatedDevice> DeviceSimulator::addDevice(const DeviceDescription& description) {
    std::shared_ptr<SimulatedDevice> handle;
    // Errors thrown inside the lambda reach addDevice's caller as std::runtime_error, as the
    // header documents; a false result from run means the core no longer runs work.
    const bool ran = _core->run([&] {
        QString name = description.name;
        // Default names use the core's counter, for example quorrel-3; a name already taken,
        // whether given or generated, throws.
        if (name.isEmpty()) name = description.family + QLatin1Char('-') + QString::number(_core->nextDeviceNumber());
        if (_core->find(name)) throw std::runtime_error("a device named \"" + name.toStdString() + "\" exists");
        std::unique_ptr<DeviceFamily> family;
        try {
            family = FamilyRegistry::create(description.family, description.config);
        } catch (const std::invalid_argument& e) {
            throw std::runtime_error(e.what());
        }
        auto runtime = std::make_unique<DeviceRuntime>(name, description.family, description, std::move(family), _core->log());
        handle = std::make_shared<SimulatedDevice>(_core, name, description.family, runtime->address(), runtime->ports());
        // The runtime enters the map only after all its ports are bound; a throwing DeviceRuntime
        // constructor leaves the map unchanged.
        _core->devices()[name] = std::move(runtime);
    });
    if (!ran) throw std::runtime_error("the simulator has stopped");
    return handle;
}

std::shared_ptr<SimulatedDevice> DeviceSimulator::addDevice(const QString& family,
                                                            const nlohmann::ordered_json& config) {
    DeviceDescription description;
    description.family = family;
    // A null config becomes an empty object, the same default a DeviceDescription has.
    description.config = config.is_null() ? nlohmann::ordered_json::object() : config;
    return addDevice(description);
}

void DeviceSimulator::removeDevice(const QString& name) {
    // Erasing destroys the runtime, which closes its listeners and connections.
    _core->run([&] { _core->devices().erase(name); });
}

std::shared_ptr<SimulatedDevice> DeviceSimulator::device(const QString& name) const {
    std::shared_ptr<SimulatedDevice> out;
    _core->run([&] {
        if (auto* d = _core->find(name)) {
            out = std::make_shared<SimulatedDevice>(_core, d->name(), d->familyName(), d->address(), d->ports());
        }
    });
    return out;
}

std::vector<std::shared_ptr<SimulatedDevice>> DeviceSimulator::devices() const {
    std::vector<std::shared_ptr<SimulatedDevice>> out;
    _core->run([&] {
        for (const auto& [name, d] : _core->devices()) {
            out.push_back(std::make_shared<SimulatedDevice>(_core, d->name(), d->familyName(), d->address(), d->ports()));
        }
    });
    return out;
}

std::vector<RequestLogEntry> DeviceSimulator::log() const {
    return _core->log().entries();
}

void DeviceSimulator::clearLog() {
    _core->log().clear();
}

RequestLog& DeviceSimulator::requestLog() {
    return _core->log();
}

}  // namespace device_simulator
