#pragma once

#include <QHostAddress>
#include <QString>

#include <nlohmann/json.hpp>

#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "tools/device_simulator/fault_rule.h"
#include "tools/device_simulator/request_log.h"

namespace device_simulator {

class DeviceFamily;
class SimulatorCore;

// A handle to one running simulated device. Thread-safe: every call may come
// from any thread (calls that touch the device run on the simulator thread
// and wait for it). After the simulator is gone, calls do nothing.
class SimulatedDevice {
public:
    SimulatedDevice(std::shared_ptr<SimulatorCore> core, QString name, QString family, QHostAddress address,
                    std::map<QString, quint16> ports);

    const QString& name() const { return _name; }
    const QString& family() const { return _family; }
    const QHostAddress& address() const { return _address; }
    QString addressText() const { return _address.toString(); }
    // The bound port of a role, 0 when the device has no such role.
    quint16 port(const QString& role) const;
    const std::map<QString, quint16>& ports() const { return _ports; }
    // "127.x.y.z" when the role's port is `defaultPort`, else "127.x.y.z:port".
    QString ip(const QString& role = QStringLiteral("http"), quint16 defaultPort = 80) const;

    // The requests this device received, in order.
    std::vector<RequestLogEntry> log() const;
    void clearLog();

    void setFaults(std::vector<FaultRule> faults);
    void addFault(FaultRule fault);
    void clearFaults();
    // Makes the next `reads` main statistics reads of the device fail
    // (StatisticsFailure); throws std::invalid_argument for a family without them.
    void failStatistics(int reads);

    // Merge patch into the family's configuration; the family's state.
    void configure(const nlohmann::ordered_json& patch);
    nlohmann::ordered_json state() const;
    // Runs fn with the family object on the simulator thread and waits.
    void withFamily(const std::function<void(DeviceFamily&)>& fn) const;

private:
    std::shared_ptr<SimulatorCore> _core;
    QString _name;
    QString _family;
    QHostAddress _address;
    std::map<QString, quint16> _ports;
};

}  // namespace device_simulator
