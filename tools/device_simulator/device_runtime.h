#pragma once

#include <QHostAddress>
#include <QObject>
#include <QString>

#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "tools/device_simulator/device_family.h"
#include "tools/device_simulator/device_description.h"
#include "tools/device_simulator/fault_rule.h"
#include "tools/device_simulator/request_log.h"

class QTcpServer;

namespace device_simulator {

// One simulated device on the simulator thread: its listeners, its
// connections (children of this object), its family and its faults.
class DeviceRuntime : public QObject {
    Q_OBJECT
public:
    // Binds every port; throws std::runtime_error.
    DeviceRuntime(QString name, QString familyName, const DeviceDescription& description, std::unique_ptr<DeviceFamily> family,
                  RequestLog& log);
    ~DeviceRuntime() override;

    const QString& name() const { return _name; }
    const QString& familyName() const { return _familyName; }
    const QHostAddress& address() const { return _address; }
    const std::map<QString, quint16>& ports() const { return _ports; }
    DeviceFamily& family() { return *_family; }
    RequestLog& log() { return _log; }

    void setFaults(std::vector<FaultRule> faults);
    const std::vector<FaultRule>& faults() const { return _faults; }
    // The first request fault that matches (its use counted), if any.
    std::optional<FaultRule> takeFault(const QString& role, const QByteArray& method, const QString& path);

    RequestLogEntry logEntry(const QString& role, PortDefinition::Protocol protocol) const;

private:
    struct Listener {
        PortDefinition description;
        QTcpServer* server = nullptr;
    };

    bool listen(Listener& listener, const QHostAddress& address, QString& error, bool& inUse);
    void closeListeners();
    void applyListenerFaults();
    void accept(Listener& listener);

    QString _name;
    QString _familyName;
    std::unique_ptr<DeviceFamily> _family;
    RequestLog& _log;
    QHostAddress _address;
    std::map<QString, quint16> _ports;
    std::vector<Listener> _listeners;
    std::vector<FaultRule> _faults;
};

}  // namespace device_simulator
