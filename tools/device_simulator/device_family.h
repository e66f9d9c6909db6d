#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QString>

#include <nlohmann/json.hpp>

#include <map>
#include <vector>

#include "tools/device_simulator/sim_http_request.h"
#include "tools/device_simulator/sim_http_response.h"

namespace device_simulator {

// A port a family listens on. `role` names it in descriptions, faults and
// logs ("http", "https", "cgminer", ...); the port may be overridden per device.
struct PortDefinition {
    enum Protocol { http, https, tcp };
    QString role;
    quint16 port = 0;
    Protocol protocol = http;
};

// The answer to one raw TCP request.
struct TcpReply {
    QByteArray data;
    bool close = true;  // close the connection after writing
};

// The behaviour of one simulated device of a family. Created by the family's
// factory (see FamilyRegistry) from the device's "config" JSON; every call
// runs on the simulator thread, one at a time.
class DeviceFamily {
public:
    virtual ~DeviceFamily() = default;

    // The ports the device needs, with their default numbers.
    virtual std::vector<PortDefinition> ports() const = 0;

    // A request on one of the http/https ports.
    virtual SimHttpResponse handleHttp(const SimHttpRequest& request);

    // Raw TCP: the size of the first complete request in `buffer`, 0 while
    // it is incomplete. Default: a balanced JSON object (strings respected),
    // else the whole buffer once it holds a newline.
    virtual qsizetype tcpRequestLength(const QString& role, const QByteArray& buffer) const;
    // A key for fault matching and the log (e.g. the command name).
    virtual QString tcpRequestKey(const QString& role, const QByteArray& request) const;
    virtual TcpReply handleTcp(const QString& role, const QByteArray& request);

    // Merges an RFC 7386 merge patch into the device's configuration.
    virtual void configure(const nlohmann::ordered_json& patch) = 0;
    // A snapshot of what the device holds now (for tests).
    virtual nlohmann::ordered_json state() const = 0;

    // Set by the framework once the ports are bound.
    void setBinding(QString name, QHostAddress address, std::map<QString, quint16> ports) {
        _name = std::move(name);
        _address = std::move(address);
        _ports = std::move(ports);
    }
    const QString& name() const { return _name; }
    const QHostAddress& address() const { return _address; }
    quint16 boundPort(const QString& role) const;

    // The end of a balanced JSON object at the start of `buffer`, 0 if none yet.
    static qsizetype balancedJsonLength(const QByteArray& buffer);

private:
    QString _name;
    QHostAddress _address;
    std::map<QString, quint16> _ports;
};

}  // namespace device_simulator
