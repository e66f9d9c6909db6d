/*
 * Implements the hostile writers by attaching timers, slot connections or a held descriptor to a
 * socket, so each one ends when its owner is destroyed. interimFlood and flood share repeatWrites,
 * which either refills a capped queue whenever bytes leave or writes one piece per timer tick.
 * resetAfter polls until every byte is acknowledged before forcing a reset. closeAfter duplicates
 * a TLS socket's descriptor into a HeldConnection owned by `keeper`, and closeDelimited only
 * builds the reply bytes.
 */
#include "tools/device_simulator/hostile_transport.h"

#include <QSocketNotifier>
#include <QSslSocket>
#include <QTcpSocket>
#include <QTimer>

#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>

#include "tools/device_simulator/sim_http_response.h"

namespace device_simulator {

namespace {

// What a writer keeps queued on the socket at most.
constexpr qint64 kQueued = 64 * 1024;

// 25 bytes with its blank line, so each head is a complete interim response; unpaced flooding
// writes 64 of them (1600 bytes) per call.
const QByteArray kContinue = "HTTP/1.1 100 Continue\r\n\r\n";

// Writes `piece` again and again for as long as the socket lives: as fast as
// the peer takes it (keeping the queue topped up), or once every intervalMs.
void repeatWrites(QTcpSocket* socket, QByteArray piece, int intervalMs) {
    // Unpaced mode writes until the queue reaches kQueued, so the last piece can overshoot it by
    // up to one piece; the state check makes the loop stop once the peer is gone instead of
    // spinning.
    if (intervalMs <= 0) {
        auto fill = [socket, piece] {
            while (socket->state() == QAbstractSocket::ConnectedState && socket->bytesToWrite() < kQueued) {
                socket->write(piece);
            }
        };
        // bytesWritten fires only after something has left, so fill is run once here to start the
        // cycle; using the socket as context drops the connection when the socket is destroyed.
        QObject::connect(socket, &QIODevice::bytesWritten, socket, fill);
        fill();
        return;
    }
    // The timer is a child of the socket and dies with it; a tick is skipped while the queue is at
    // the cap, so a peer that does not read never makes memory grow.
    auto* timer = new QTimer(socket);
    QObject::connect(timer, &QTimer::timeout, socket, [socket, piece] {
        if (socket->bytesToWrite() < kQueued) socket->write(piece);
    });
    timer->start(intervalMs);
}

// A TCP connection kept open on a second descriptor after its socket object
// has gone, until the peer closes it or the keeper goes.
class HeldConnection : public QObject {
public:
    // Parented to `keeper`, so destroying the keeper runs the destructor, which closes the
    // descriptor.
    HeldConnection(int fd, QObject* keeper) : QObject(keeper), _fd(fd), _notifier(fd, QSocketNotifier::Read, this) {
        connect(&_notifier, &QSocketNotifier::activated, this, &HeldConnection::drain);
    }
    ~HeldConnection() override { release(); }

private:
    // Reads and discards; it keeps waiting while data arrives or nothing is ready, and closes on
    // end of stream (0) or a hard error. MSG_DONTWAIT keeps it from blocking the event loop.
    void drain() {
        char buffer[4096];
        const auto n = ::recv(_fd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n > 0 || (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))) return;
        release();
        deleteLater();
    }
    // Disabling the notifier first stops it firing on a closed descriptor; setting -1 makes the
    // later destructor call a no-op after drain has already released.
    void release() {
        _notifier.setEnabled(false);
        if (_fd >= 0) ::close(_fd);
        _fd = -1;
    }

    int _fd;
    QSocketNotifier _notifier;
};

}  // namespace

void HostileTransport::interimFlood(QTcpSocket* socket, int intervalMs) {
    // When paced, one head is sent per tick rather than the batch.
    repeatWrites(socket, intervalMs <= 0 ? kContinue.repeated(64) : kContinue, intervalMs);
}

void HostileTransport::flood(QTcpSocket* socket, QByteArray head, int intervalMs) {
    // The head is queued before the filler so the peer always sees it first.
    socket->write(head);
    repeatWrites(socket, QByteArray(16 * 1024, 'x'), intervalMs);
}

void HostileTransport::trickle(QTcpSocket* socket, QByteArray data, int intervalMs) {
    // Turns off Nagle so each single byte leaves as its own segment instead of being coalesced.
    // The shared counter persists across timer calls. For example, data "abc" every 100 ms sends
    // bytes at 100, 200 and 300 ms and disconnects at 400.
    socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    auto* timer = new QTimer(socket);
    auto sent = std::make_shared<qsizetype>(0);
    QObject::connect(timer, &QTimer::timeout, socket, [socket, timer, data, sent] {
        if (*sent >= data.size()) {
            timer->stop();
            socket->disconnectFromHost();
            return;
        }
        socket->write(data.constData() + *sent, 1);
        socket->flush();
        ++*sent;
    });
    // A negative interval is clamped to 0, which fires on every event loop pass.
    timer->start(std::max(intervalMs, 0));
}

void HostileTransport::resetAfter(QTcpSocket* socket, QByteArray data) {
    // An acknowledgement raises no event: the kernel's queue is looked at
    // until it is empty.
    auto* poll = new QTimer(socket);
    // Polls every millisecond.
    poll->setInterval(1);
    QObject::connect(poll, &QTimer::timeout, socket, [socket, poll] {
        const int descriptor = static_cast<int>(socket->socketDescriptor());
        // Nothing remains to reset once the socket is no longer connected.
        if (socket->state() != QAbstractSocket::ConnectedState || descriptor < 0) {
            poll->stop();
            return;
        }
        // Waits in order for Qt's buffer, then the TLS layer's encrypted buffer, then the kernel's
        // unacknowledged bytes; if the ioctl fails, the reset goes ahead.
        if (socket->bytesToWrite() > 0) return;
        if (auto* tls = qobject_cast<QSslSocket*>(socket); tls && tls->encryptedBytesToWrite() > 0) return;
        int unacknowledged = 0;
        if (::ioctl(descriptor, TIOCOUTQ, &unacknowledged) == 0 && unacknowledged > 0) return;
        poll->stop();
        // Linger on with a zero timeout makes the close send a reset instead of a normal FIN.
        const linger abortive{1, 0};
        ::setsockopt(descriptor, SOL_SOCKET, SO_LINGER, &abortive, sizeof abortive);
        socket->abort();
    });
    // The data is written only after the poll is wired, and polling starts once it is flushed.
    socket->write(data);
    socket->flush();
    poll->start();
}

void HostileTransport::closeAfter(QTcpSocket* socket, QByteArray data, QObject* keeper) {
    socket->write(data);
    if (qobject_cast<QSslSocket*>(socket)) {
        // The duplicate is made before disconnectFromHost closes the socket's own descriptor; it
        // keeps the TCP connection open after the close_notify. If dup fails, the connection
        // simply closes.
        const int held = ::dup(static_cast<int>(socket->socketDescriptor()));
        if (held >= 0) new HeldConnection(held, keeper);
    }
    socket->disconnectFromHost();
}

QByteArray HostileTransport::closeDelimited(const SimHttpResponse& response) {
    QByteArray out = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' +
                     (response.reason.isEmpty() ? SimHttpResponse::standardReason(response.status) : response.reason) +
                     "\r\n";
    // Headers are written exactly as held, and no length is added. The filler count of spaces
    // follows the body.
    for (const auto& [name, value] : response.headers) out += name + ": " + value + "\r\n";
    out += "Connection: close\r\n\r\n";
    out += response.body;
    out.append(response.filler, ' ');
    return out;
}

}  // namespace device_simulator
