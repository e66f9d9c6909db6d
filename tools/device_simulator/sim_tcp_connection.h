#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

class QTcpSocket;

namespace device_simulator {

class DeviceRuntime;
struct TcpReply;

// One accepted raw TCP connection of a simulated device: splits requests
// with the family's tcpRequestLength, logs them, applies faults, writes the
// family's replies.
class SimTcpConnection : public QObject {
    Q_OBJECT
public:
    SimTcpConnection(DeviceRuntime* device, QTcpSocket* socket, QString role, quint16 port);
    ~SimTcpConnection() override;

private:
    void onReadyRead();
    void process();
    void reply(const TcpReply& reply, bool truncate, qsizetype truncateAt);

    DeviceRuntime* _device;
    QTcpSocket* _socket;
    QString _role;
    quint16 _port;
    QByteArray _buffer;
    bool _busy = false;
    bool _silent = false;
    bool _closed = false;
};

}  // namespace device_simulator
