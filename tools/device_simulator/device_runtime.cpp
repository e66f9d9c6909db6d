/*
 * Builds and runs one simulated device. The constructor resolves the family's ports with
 * per-device overrides and binds every listener on a given or allocated loopback address. It then
 * hands the bound name, address and ports to the family and applies the faults. Accepted sockets
 * become HTTP or raw TCP connection objects. Refusal faults close listeners, while other faults
 * are handed out to requests through takeFault; logEntry fills in the device part of each log
 * record.
 */
#include "tools/device_simulator/device_runtime.h"

#include <QSslConfiguration>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>

#include <stdexcept>

#include "tools/device_simulator/loopback_allocator.h"
#include "tools/device_simulator/sim_certificate.h"
#include "tools/device_simulator/sim_http_connection.h"
#include "tools/device_simulator/sim_tcp_connection.h"

namespace device_simulator {

DeviceRuntime::DeviceRuntime(QString name, QString familyName, const DeviceDescription& description,
                             std::unique_ptr<DeviceFamily> family, RequestLog& log)
    : _name(std::move(name)), _familyName(std::move(familyName)), _family(std::move(family)), _log(log) {
    for (PortDefinition port : _family->ports()) {
        // An override replaces the family default for its role; roles the family does not define
        // are checked in the next loop.
        if (const auto it = description.ports.find(port.role); it != description.ports.end()) port.port = it->second;
        _listeners.push_back(Listener{port, nullptr});
    }
    for (const auto& [role, port] : description.ports) {
        bool known = false;
        for (const auto& l : _listeners) known = known || l.description.role == role;
        // An override for an unknown role is an error rather than ignored; for example, "ports":
        // {"ftp": 21} throws on a family without an ftp role.
        if (!known) throw std::runtime_error("device " + _name.toStdString() + ": no port role \"" + role.toStdString() + "\"");
    }
    // On the first failing listener, every listener bound so far is closed, so another attempt
    // starts from none. The result tells the allocator whether the address was taken or the bind
    // failed for another reason.
    auto bindAll = [this](const QHostAddress& address, QString& error) {
        for (auto& listener : _listeners) {
            bool inUse = false;
            if (!listen(listener, address, error, inUse)) {
                closeListeners();
                return inUse ? LoopbackAllocator::BindResult::addressInUse : LoopbackAllocator::BindResult::failed;
            }
        }
        return LoopbackAllocator::BindResult::ok;
    };
    if (description.address.isEmpty()) {
        _address = LoopbackAllocator::allocate(bindAll);
    } else {
        const QHostAddress address(description.address);
        // Unparsable text gives a null address and is refused just like a non-loopback one.
        if (address.isNull() || !address.isLoopback()) {
            throw std::runtime_error("device " + _name.toStdString() + ": \"" + description.address.toStdString() +
                                     "\" is not a loopback address");
        }
        QString error;
        if (bindAll(address, error) != LoopbackAllocator::BindResult::ok) {
            throw std::runtime_error("device " + _name.toStdString() + ": cannot bind " + description.address.toStdString() +
                                     ": " + error.toStdString());
        }
        _address = address;
    }
    // Ports are read after binding, so a requested port 0 shows the number the system picked.
    for (const auto& listener : _listeners) _ports[listener.description.role] = listener.description.port;
    _family->setBinding(_name, _address, _ports);
    // Faults come last, so a listener refusal closes a listener that was just bound.
    setFaults(description.faults);
}

DeviceRuntime::~DeviceRuntime() {
    closeListeners();
    // Connections are children and go with this object.
}

bool DeviceRuntime::listen(Listener& listener, const QHostAddress& address, QString& error, bool& inUse) {
    QTcpServer* server = nullptr;
    if (listener.description.protocol == PortDefinition::https) {
        auto* ssl = new QSslServer(this);
        QSslConfiguration config = QSslConfiguration::defaultConfiguration();
        const auto& cert = SimCertificate::selfSigned();
        config.setLocalCertificate(cert.certificate);
        config.setPrivateKey(cert.key);
        config.setPeerVerifyMode(QSslSocket::VerifyNone);
        ssl->setSslConfiguration(config);
        server = ssl;
    } else {
        server = new QTcpServer(this);
    }
    if (!server->listen(address, listener.description.port)) {
        inUse = server->serverError() == QAbstractSocket::AddressInUseError;
        error = QStringLiteral("%1 port %2: %3").arg(listener.description.role).arg(listener.description.port).arg(server->errorString());
        delete server;
        return false;
    }
    // serverPort() replaces the requested number, which matters when 0 asked for any free port.
    listener.description.port = server->serverPort();
    listener.server = server;
    // The lambda keeps a pointer into _listeners; the vector only grows in the constructor, before
    // any listen call, so the pointer stays on the same element.
    Listener* target = &listener;
    connect(server, &QTcpServer::pendingConnectionAvailable, this, [this, target] { accept(*target); });
    return true;
}

void DeviceRuntime::closeListeners() {
    for (auto& listener : _listeners) {
        if (listener.server) {
            listener.server->close();
            delete listener.server;
            listener.server = nullptr;
        }
    }
}

void DeviceRuntime::accept(Listener& listener) {
    if (!listener.server) return;
    while (QTcpSocket* socket = listener.server->nextPendingConnection()) {
        // The socket is detached from the server, so deleting a listener on a refusal does not
        // delete connections that are already open.
        socket->setParent(nullptr);
        if (listener.description.protocol == PortDefinition::tcp) {
            new SimTcpConnection(this, socket, listener.description.role, listener.description.port);
        } else {
            new SimHttpConnection(this, socket, listener.description.role, listener.description.port,
                                  listener.description.protocol == PortDefinition::https);
        }
    }
}

void DeviceRuntime::setFaults(std::vector<FaultRule> faults) {
    _faults = std::move(faults);
    applyListenerFaults();
}

void DeviceRuntime::applyListenerFaults() {
    for (auto& listener : _listeners) {
        bool refused = false;
        for (const auto& f : _faults) {
            // A refusal without a role applies to every listener.
            if (f.isListenerRefusal() && (f.role.isEmpty() || f.role == listener.description.role)) refused = true;
        }
        if (refused && listener.server) {
            listener.server->close();
            delete listener.server;
            listener.server = nullptr;
        } else if (!refused && !listener.server) {
            QString error;
            bool inUse = false;
            if (!listen(listener, _address, error, inUse)) {
                qWarning("device %s: cannot listen again: %s", qPrintable(_name), qPrintable(error));
            }
        }
    }
}

std::optional<FaultRule> DeviceRuntime::takeFault(const QString& role, const QByteArray& method, const QString& path) {
    for (auto& f : _faults) {
        if (f.isListenerRefusal()) continue;
        if (!f.matches(role, method, path)) continue;
        // Only a positive count is decremented, and the rule stays in the list either way; the
        // returned copy carries the count after this use.
        if (f.times > 0) --f.times;
        return f;
    }
    return std::nullopt;
}

RequestLogEntry DeviceRuntime::logEntry(const QString& role, PortDefinition::Protocol protocol) const {
    RequestLogEntry e;
    e.device = _name;
    e.family = _familyName;
    e.role = role;
    e.protocol = protocol == PortDefinition::https ? "https" : protocol == PortDefinition::http ? "http" : "tcp";
    e.address = _address.toString();
    // A role with no bound port is logged with port 0.
    e.port = _ports.count(role) ? _ports.at(role) : 0;
    return e;
}

}  // namespace device_simulator
