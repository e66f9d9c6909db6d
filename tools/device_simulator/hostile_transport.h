#pragma once

#include <QByteArray>

class QObject;
class QTcpSocket;

namespace device_simulator {

struct SimHttpResponse;

// The writing side of the hostile fault kinds (see FaultRule): peers that
// never stop sending, reset, trickle or end a TLS session without closing the
// connection. Every writer lives on the socket (a child of it) and ends with
// it; none keeps more than a small amount of data queued on the socket.
class HostileTransport {
public:
    // "HTTP/1.1 100 Continue" heads without end, one every intervalMs (0: as
    // fast as the peer takes them).
    static void interimFlood(QTcpSocket* socket, int intervalMs);

    // `head`, then filler bytes without end: as fast as the peer takes them,
    // or one piece of 16 KiB every intervalMs.
    static void flood(QTcpSocket* socket, QByteArray head, int intervalMs = 0);

    // The data one byte per write, one every intervalMs, then a close.
    static void trickle(QTcpSocket* socket, QByteArray data, int intervalMs);

    // The data, then a connection reset once the peer has acknowledged all
    // of it (a reset drops what is still queued), however slowly it reads.
    static void resetAfter(QTcpSocket* socket, QByteArray data);

    // The data, then the end of the stream: a plain socket closes; a TLS
    // socket sends its close_notify while the TCP connection stays open
    // until the peer closes it (held by `keeper`, which outlives the socket).
    static void closeAfter(QTcpSocket* socket, QByteArray data, QObject* keeper);

    // The reply with no Content-Length or chunking and "Connection: close":
    // only the close ends it.
    static QByteArray closeDelimited(const SimHttpResponse& response);
};

}  // namespace device_simulator
