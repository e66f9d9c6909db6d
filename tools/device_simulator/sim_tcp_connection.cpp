/*
 * Buffers a raw TCP stream and repeatedly asks the family how long the next request is. Each
 * complete request is cut off, logged, matched against the device's faults, and answered. The
 * _busy, _silent and _closed flags stop the loop. A delayed reply sets _busy and restarts
 * processing from a timer, so later pipelined requests stay in order. The socket is a child of
 * this object, which deletes itself on disconnect or on a fault that ends the connection.
 */
#include "tools/device_simulator/sim_tcp_connection.h"

#include <QTcpSocket>
#include <QTimer>

#include "tools/device_simulator/device_runtime.h"
#include "tools/device_simulator/hostile_transport.h"

namespace device_simulator {

SimTcpConnection::SimTcpConnection(DeviceRuntime* device, QTcpSocket* socket, QString role, quint16 port)
    : QObject(device), _device(device), _socket(socket), _role(std::move(role)), _port(port) {
    // The socket is a child of this object, so deleting the connection also deletes the socket.
    _socket->setParent(this);
    connect(_socket, &QIODevice::readyRead, this, &SimTcpConnection::onReadyRead);
    connect(_socket, &QAbstractSocket::disconnected, this, [this] {
        _closed = true;
        deleteLater();
    });
    if (_socket->state() != QAbstractSocket::ConnectedState) {
        // A socket that is no longer connected is dropped on the next event-loop turn rather than
        // being deleted inside the constructor.
        QTimer::singleShot(0, this, [this] { deleteLater(); });
        return;
    }
    // Bytes that arrived before the readyRead connection was made are handled on the next loop
    // turn.
    if (_socket->bytesAvailable() > 0) QTimer::singleShot(0, this, &SimTcpConnection::onReadyRead);
}

SimTcpConnection::~SimTcpConnection() {
    if (_socket) _socket->abort();
}

void SimTcpConnection::onReadyRead() {
    if (_closed) return;
    // The socket is drained even while silent, so input is discarded instead of piling up.
    const QByteArray data = _socket->readAll();
    if (_silent) return;
    _buffer += data;
    process();
}

void SimTcpConnection::process() {
    while (!_busy && !_silent && !_closed) {
        const qsizetype length = _device->family().tcpRequestLength(_role, _buffer);
        // A length of zero or less means the buffered request is not complete yet; wait for more
        // bytes.
        if (length <= 0) return;
        const QByteArray request = _buffer.left(length);
        _buffer.remove(0, length);
        const QString key = _device->family().tcpRequestKey(_role, request);
        // Raw TCP has no method, so an empty method is passed along with the family's request key.
        const auto fault = _device->takeFault(_role, QByteArray(), key);

        RequestLogEntry entry = _device->logEntry(_role, PortDefinition::tcp);
        entry.target = key.toUtf8();
        entry.path = entry.target;
        entry.body = request;
        if (fault) entry.fault = QString::fromLatin1(FaultRule::kindName(fault->kind));
        _device->log().append(std::move(entry));

        // An exception from the family becomes a reply carrying its message with close set, so the
        // connection ends after it.
        auto handle = [this, request]() {
            try {
                return _device->family().handleTcp(_role, request);
            } catch (const std::exception& e) {
                return TcpReply{QByteArray(e.what()), true};
            }
        };
        if (!fault) {
            reply(handle(), false, 0);
            continue;
        }
        switch (fault->kind) {
            case FaultRule::silent:
                // The connection stays open but answers nothing; onReadyRead drops all further
                // input.
                _silent = true;
                return;
            case FaultRule::refuse:
            case FaultRule::closeWithoutReply:
            case FaultRule::stallRead:
                _closed = true;
                _socket->abort();
                deleteLater();
                return;
            case FaultRule::delay:
                // While _busy is set, later requests wait in _buffer. The timer is owned by this
                // object, so it does not fire after deletion.
                _busy = true;
                QTimer::singleShot(fault->delayMs, this, [this, handle] {
                    _busy = false;
                    reply(handle(), false, 0);
                    process();
                });
                return;
            case FaultRule::errorStatus:
            case FaultRule::rawReply:
                // The fault's own body is sent in place of the family's reply, then the connection
                // closes.
                reply(TcpReply{fault->body, true}, false, 0);
                break;
            case FaultRule::flood:
                // Reads nothing more while it floods.
                _closed = true;
                // Setting _closed makes onReadyRead ignore the peer, and the one-byte read buffer
                // limits what is taken in while flooding.
                _socket->setReadBufferSize(1);
                HostileTransport::flood(_socket, fault->body, fault->delayMs);
                return;
            case FaultRule::reset: {
                _closed = true;
                QByteArray data = handle().data;
                // A negative truncateAt sends half the reply, for example 5 of 10 bytes.
                data.truncate(fault->truncateAt >= 0 ? std::min(fault->truncateAt, data.size()) : data.size() / 2);
                HostileTransport::resetAfter(_socket, data);
                return;
            }
            case FaultRule::trickle:
                _closed = true;
                HostileTransport::trickle(_socket, handle().data, fault->delayMs);
                return;
            case FaultRule::interimFlood:
            case FaultRule::closeDelimited:
            case FaultRule::redirect:
                reply(handle(), false, 0);  // HTTP only: a raw TCP role answers normally
                break;
            case FaultRule::malformed: {
                TcpReply r = handle();
                r.data = fault->body.isEmpty() ? QByteArray("{\"STATUS\":[{\"STATUS\":\"S\"") : fault->body;
                reply(r, false, 0);
                break;
            }
            case FaultRule::truncate:
                reply(handle(), true, fault->truncateAt);
                break;
        }
    }
}

void SimTcpConnection::reply(const TcpReply& r, bool truncate, qsizetype truncateAt) {
    if (_closed) return;
    QByteArray data = r.data;
    // Uses the same cut rule as the reset fault.
    if (truncate) data.truncate(truncateAt >= 0 ? std::min(truncateAt, data.size()) : data.size() / 2);
    _socket->write(data);
    if (r.close || truncate) {
        _closed = true;
        _socket->disconnectFromHost();
        // When the disconnect already finished, deletion is scheduled here; otherwise the
        // disconnected handler schedules it.
        if (_socket->state() == QAbstractSocket::UnconnectedState) deleteLater();
    }
}

}  // namespace device_simulator
