#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <optional>

#include "tools/device_simulator/fault_rule.h"
#include "tools/device_simulator/sim_http_request.h"
#include "tools/device_simulator/sim_http_response.h"

class QTcpSocket;

namespace device_simulator {

class DeviceRuntime;

// One accepted HTTP(S) connection of a simulated device: parses requests
// (keep-alive, Content-Length or chunked bodies), logs them, applies faults
// and writes the family's replies.
class SimHttpConnection : public QObject {
    Q_OBJECT
public:
    SimHttpConnection(DeviceRuntime* device, QTcpSocket* socket, QString role, quint16 port, bool tls);
    ~SimHttpConnection() override;

private:
    enum class State { head, body, chunkSize, chunkData, chunkTrailer, busy, silent, closed };

    void onReadyRead();
    void parse();
    bool parseHead();
    void requestComplete();
    void respond(SimHttpResponse response, const std::optional<FaultRule>& fault);
    // Sends a reply with filler as the peer takes it, so that its first bytes
    // leave at once whatever its size.
    void stream(SimHttpResponse response, bool close);
    // The reply is written: close, or wait for the next request.
    void replied(bool close);
    void finishWithClose();
    void logRequest(const QString& fault);

    DeviceRuntime* _device;
    QTcpSocket* _socket;
    QString _role;
    quint16 _port;
    bool _tls;
    State _state = State::head;
    QByteArray _buffer;
    SimHttpRequest _request;
    qint64 _remaining = 0;
    bool _keepAlive = true;
    bool _logged = false;
    std::optional<FaultRule> _fault;
};

}  // namespace device_simulator
