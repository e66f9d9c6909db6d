/*
 * A coroutine-driven TCP or TLS connection to one device. open() takes descriptor slots from
 * SocketBudget, creates the Qt socket, connects and returns the connection. writeAll, waitForData
 * and readUntilClosed then loop: check the state, do what they can, and co_await TcpSocketWaiter
 * until the next socket event or the deadline. Every readyRead copies the arriving bytes into
 * _buffer at once, up to the receive limit. Cancellation, overflow and timeouts abort the socket;
 * close() or the destructor gives back the slots and the duplicate descriptor.
 */
#include "toolkit_services/repositories/base/tcp_connection.h"

#include <QNetworkProxy>
#include <QSslSocket>
#include <QTcpSocket>

#if defined(Q_OS_LINUX)
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

#include "toolkit_services/repositories/base/tcp_socket_waiter.h"
#include "toolkit_services/util/cancel_signal.h"

namespace {

using Clock = std::chrono::steady_clock;

// Writes go in 64 KiB pieces while Qt holds less than 256 KiB unsent, so a large body is never
// copied whole into the socket's buffer.
constexpr qint64 kWriteChunk = 64 * 1024;
constexpr qint64 kMaxPendingWrite = 256 * 1024;

QString endpoint(const QString& host, quint16 port) {
    return host + QLatin1Char(':') + QString::number(port);
}

// Only these three errors count as TLS failures on their own; open() also treats any failure on an
// encrypted socket after TCP came up as a TLS failure.
bool isTlsError(QAbstractSocket::SocketError error) {
    switch (error) {
        case QAbstractSocket::SslHandshakeFailedError:
        case QAbstractSocket::SslInternalError:
        case QAbstractSocket::SslInvalidUserDataError:
            return true;
        default:
            return false;
    }
}

QString tooLargeText(qint64 limit) {
    return QStringLiteral("Reply larger than %1 bytes").arg(limit);
}

}  // namespace

#if defined(Q_OS_LINUX)
namespace {

// A peer that closes leaves our side in CLOSE_WAIT (the second descriptor
// keeps it open); a reset leaves it CLOSED.
bool shadowShowsReset(int fd) {
    // Reads TCP_INFO on the duplicate descriptor: TCP_CLOSE after the peer closed means a reset
    // rather than a FIN. Returns false when there is no duplicate or the call fails.
    if (fd < 0) return false;
    tcp_info info{};
    socklen_t length = sizeof info;
    return ::getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &length) == 0 && info.tcpi_state == TCP_CLOSE;
}

}  // namespace
#endif

struct TcpConnection::CancelState {
    CancelRegistration registration;
};

// The socket is aborted before it is destroyed; then the duplicate descriptor is closed and the
// slots are given back.
TcpConnection::~TcpConnection() {
    _cancelState.reset();
    if (_socket) _socket->abort();
    _socket.reset();
    releaseShadow();
    _slot.release();
}

// Cancellation is checked first, so a cancelled request that also overflowed is reported as
// cancelled.
void TcpConnection::throwIfFailed() const {
    if (_cancel && _cancel->isCancelled()) {
        throw TcpConnectionException(TcpConnectionException::cancelled, QStringLiteral("Request cancelled"));
    }
    if (_overflow) throw TcpConnectionException(TcpConnectionException::tooLarge, tooLargeText(_receiveLimit));
}

// Copies at most what fits under _receiveLimit. If the buffer is full and more bytes are still
// waiting, the socket is aborted and _overflow set, and throwIfFailed then raises tooLarge.
// Example: with limit 100, 90 buffered and 30 available, 10 are read, 20 remain, and the
// connection overflows. A reply of exactly the limit is kept as long as nothing more arrives.
void TcpConnection::pullAvailable() {
    if (!_socket || _overflow) return;
    const qint64 available = _socket->bytesAvailable();
    if (available <= 0) return;
    const qint64 room = std::max<qint64>(0, _receiveLimit - _buffer.size());
    const qint64 wanted = std::min(available, room);
    if (wanted > 0) {
        const qsizetype old = _buffer.size();
        _buffer.resize(old + wanted);
        const qint64 got = _socket->read(_buffer.data() + old, wanted);
        // read may return fewer bytes, or -1, so the buffer shrinks back to what actually arrived.
        _buffer.resize(old + std::max<qint64>(got, 0));
    }
    if (_buffer.size() >= _receiveLimit && _socket->bytesAvailable() > 0) {
        _overflow = true;
        _socket->abort();
    }
}

// Reports whether the peer has closed the stream, and stays true once seen. A connected socket
// without RemoteHostClosedError is still open. A closed socket with any error other than remote
// close or unknown throws socketError.
bool TcpConnection::streamEnded() {
    if (_peerClosed) return true;
    if (!_socket) {
        _peerClosed = true;
        return true;
    }
    const auto error = _socket->error();
    // A TLS close_notify leaves the TCP connection up with this error set.
    if (_socket->state() == QAbstractSocket::ConnectedState && error != QAbstractSocket::RemoteHostClosedError) {
        return false;
    }
    if (error != QAbstractSocket::RemoteHostClosedError && error != QAbstractSocket::UnknownSocketError) {
        throw TcpConnectionException(TcpConnectionException::socketError,
                                     QStringLiteral("Socket error: ") + _socket->errorString());
    }
    _peerClosed = true;
#if defined(Q_OS_LINUX)
    // Checked once, when the close is first seen; readUntilClosed turns a reset into an error.
    _peerReset = shadowShowsReset(_shadowFd);
#endif
    return true;
}

// Duplicates the socket's descriptor so its TCP state stays readable after Qt closes its own; this
// is the second descriptor that a two-slot grant covers. Only Linux makes the duplicate.
void TcpConnection::watchForReset() {
#if defined(Q_OS_LINUX)
    if (_shadowFd >= 0 || !_socket || _socket->socketDescriptor() < 0) return;
    _shadowFd = ::dup(static_cast<int>(_socket->socketDescriptor()));
#endif
}

void TcpConnection::releaseShadow() {
#if defined(Q_OS_LINUX)
    if (_shadowFd >= 0) ::close(_shadowFd);
#endif
    _shadowFd = -1;
}

// Hands out the first n bytes, clamped to the buffer; taking everything moves the buffer out and
// leaves it empty.
QByteArray TcpConnection::take(qsizetype n) {
    n = std::clamp<qsizetype>(n, 0, _buffer.size());
    if (n == _buffer.size()) {
        QByteArray out = std::move(_buffer);
        _buffer = QByteArray();
        return out;
    }
    QByteArray out = _buffer.first(n);
    _buffer.remove(0, n);
    return out;
}

void TcpConnection::consume(qsizetype n) {
    _buffer.remove(0, std::min(n, _buffer.size()));
}

// Unlike the destructor, keeps the socket object, so _buffer stays readable; the slots and the
// duplicate descriptor come back here.
void TcpConnection::close() {
    _cancelState.reset();
    if (_socket) _socket->abort();
    releaseShadow();
    _slot.release();
}

// Plain TCP; ResetWatch::on takes two slots and keeps a duplicate descriptor once connected.
QCoro::Task<std::unique_ptr<TcpConnection>> TcpConnection::connect(QString host, quint16 port,
                                                                   std::chrono::milliseconds timeout,
                                                                   std::shared_ptr<CancelSignal> cancel,
                                                                   ResetWatch resetWatch) {
    return open(std::move(host), port, timeout, false, false, std::move(cancel), resetWatch);
}

QCoro::Task<std::unique_ptr<TcpConnection>> TcpConnection::connectEncrypted(QString host, quint16 port,
                                                                            std::chrono::milliseconds timeout,
                                                                            bool acceptAnyCertificate,
                                                                            std::shared_ptr<CancelSignal> cancel) {
    return open(std::move(host), port, timeout, true, acceptAnyCertificate, std::move(cancel), ResetWatch::off);
}

QCoro::Task<std::unique_ptr<TcpConnection>> TcpConnection::open(QString host, quint16 port,
                                                                std::chrono::milliseconds timeout, bool tls,
                                                                bool acceptAnyCertificate,
                                                                std::shared_ptr<CancelSignal> cancel,
                                                                ResetWatch resetWatch) {
    // Created before the budget wait so that throwIfFailed can check the cancel signal both before
    // and after the wait.
    std::unique_ptr<TcpConnection> conn(new TcpConnection());
    conn->_cancel = cancel;
    conn->throwIfFailed();
    const QString where = endpoint(host, port);
    // The reset watch holds a second descriptor: both in one grant.
    SocketBudget::Grant grant =
        co_await SocketBudget::instance().acquire(resetWatch == ResetWatch::on ? 2 : 1, cancel);
    // The wait may last up to waitTimeout; a cancel during it is reported as cancelled before any
    // refusal is looked at.
    conn->throwIfFailed();
    if (!grant.slot.isHeld()) {
        // timedOut and secondGrant become descriptorLimit with the budget's text; cancelled,
        // threadEnded and any other refusal read as a cancel.
        if (grant.refusal == SocketBudget::Refusal::timedOut || grant.refusal == SocketBudget::Refusal::secondGrant) {
            throw TcpConnectionException(TcpConnectionException::descriptorLimit,
                                         SocketBudget::instance().refusalMessage(grant.refusal, where));
        }
        throw TcpConnectionException(TcpConnectionException::cancelled, QStringLiteral("Request cancelled"));
    }
    // From here on the slot belongs to conn: any throw below destroys conn, and the slot comes
    // back with it.
    conn->_slot = std::move(grant.slot);
    QSslSocket* ssl = nullptr;
    if (tls) {
        if (!QSslSocket::supportsSsl()) {
            throw TcpConnectionException(TcpConnectionException::tlsError, QStringLiteral("TLS is not available"));
        }
        ssl = new QSslSocket();
        if (acceptAnyCertificate) ssl->setPeerVerifyMode(QSslSocket::VerifyNone);
        conn->_socket.reset(ssl);
    } else {
        conn->_socket.reset(new QTcpSocket());
    }
    QTcpSocket* socket = conn->_socket.get();
    // The socket connects directly, whatever application-wide proxy is set.
    socket->setProxy(QNetworkProxy::NoProxy);
    // Take every byte as it arrives: Qt drops its read buffer when a later
    // write fails, and an early answer must survive that.
    TcpConnection* self = conn.get();
    QObject::connect(socket, &QIODevice::readyRead, socket, [self] { self->pullAvailable(); });
    if (cancel) {
        // Closed at once: its descriptors come back even if the coroutine never resumes.
        conn->_cancelState = std::make_shared<CancelState>(CancelState{CancelRegistration(cancel, [self] {
            self->_socket->abort();
            self->releaseShadow();
            self->_slot.release();
        })});
    }

    const auto deadline = Clock::now() + timeout;
    // Aborts before building the exception, so the socket stops connecting; used for both the
    // clock check and the waiter's timeout event.
    auto timedOut = [&] {
        socket->abort();
        return TcpConnectionException(TcpConnectionException::connectTimeout,
                                      QStringLiteral("Connect timeout (%1 ms): ").arg(timeout.count()) + where);
    };
    if (ssl) {
        ssl->connectToHostEncrypted(host, port);
    } else {
        socket->connectToHost(host, port);
    }
    // Remembers that TCP connected, so a later failure on a TLS socket is classed as a handshake
    // failure.
    bool tcpUp = false;
    for (;;) {
        conn->throwIfFailed();
        if (socket->state() == QAbstractSocket::ConnectedState) tcpUp = true;
        // Done when TCP is connected, or for TLS when the handshake has finished.
        if (ssl ? ssl->isEncrypted() : socket->state() == QAbstractSocket::ConnectedState) break;
        // Failures are classed in this order: descriptor exhaustion, refusal, TLS, unknown host,
        // then any other socket error.
        if (socket->state() == QAbstractSocket::UnconnectedState &&
            socket->error() != QAbstractSocket::UnknownSocketError) {
            const auto error = socket->error();
            if (error == QAbstractSocket::SocketResourceError) {
                throw TcpConnectionException(TcpConnectionException::descriptorLimit,
                                             SocketBudget::limitReachedMessage(where));
            }
            if (error == QAbstractSocket::ConnectionRefusedError) {
                throw TcpConnectionException(TcpConnectionException::connectionRefused,
                                             QStringLiteral("Connection refused: ") + where);
            }
            if (isTlsError(error) || (ssl && tcpUp)) {
                throw TcpConnectionException(TcpConnectionException::tlsError,
                                             QStringLiteral("TLS handshake failed with ") + where + QStringLiteral(": ") +
                                                 socket->errorString());
            }
            if (error == QAbstractSocket::HostNotFoundError) {
                throw TcpConnectionException(TcpConnectionException::other,
                                             QStringLiteral("Host not found: ") + host);
            }
            throw TcpConnectionException(TcpConnectionException::socketError,
                                         QStringLiteral("Connection to ") + where +
                                             QStringLiteral(" failed: ") + socket->errorString());
        }
        if (Clock::now() >= deadline) throw timedOut();
        const auto event = co_await TcpSocketWaiter(
            socket,
            TcpSocketWaiter::connected | TcpSocketWaiter::encrypted | TcpSocketWaiter::error |
                TcpSocketWaiter::disconnected,
            deadline, cancel);
        conn->throwIfFailed();
        if (event == TcpSocketWaiter::connected) tcpUp = true;
        if (event == TcpSocketWaiter::timeout) throw timedOut();
        // A disconnect with no error set means the peer closed during connect or handshake; on TLS
        // this counts as a TLS failure.
        if (event == TcpSocketWaiter::disconnected && socket->error() == QAbstractSocket::UnknownSocketError) {
            throw TcpConnectionException(ssl ? TcpConnectionException::tlsError : TcpConnectionException::socketError,
                                         QStringLiteral("Connection to ") + where +
                                             QStringLiteral(" closed while connecting"));
        }
    }
    // The duplicate is made only once connected, when the socket has its descriptor.
    if (resetWatch == ResetWatch::on) conn->watchForReset();
    co_return conn;
}

QCoro::Task<void> TcpConnection::writeAll(QByteArray data, std::chrono::milliseconds timeout, ProgressFn onProgress) {
    return writeAll(std::move(data), QByteArray(), timeout, std::move(onProgress));
}

// Sends head then body as one stream without joining them. Each turn it keeps any early reply,
// checks the connection, tops Qt's write buffer up to kMaxPendingWrite, reports progress and waits
// for the next event. It returns only when neither Qt nor, for TLS, the encryption layer has
// anything left unsent.
QCoro::Task<void> TcpConnection::writeAll(QByteArray head, QByteArray body, std::chrono::milliseconds timeout,
                                          ProgressFn onProgress) {
    const auto deadline = Clock::now() + timeout;
    const qint64 total = head.size() + body.size();
    qint64 queued = 0;
    qint64 reported = -1;
    QTcpSocket* socket = _socket.get();
    auto* ssl = qobject_cast<QSslSocket*>(socket);
    auto timedOut = [&] {
        socket->abort();
        return TcpConnectionException(TcpConnectionException::sendTimeout,
                                      QStringLiteral("Send timeout (%1 ms)").arg(timeout.count()));
    };
    for (;;) {
        throwIfFailed();
        pullAvailable();  // keep an early answer even if the socket fails later
        throwIfFailed();
        if (!socket || socket->state() != QAbstractSocket::ConnectedState ||
            socket->error() == QAbstractSocket::RemoteHostClosedError) {
            throw TcpConnectionException(TcpConnectionException::socketError,
                                         QStringLiteral("Connection lost while sending: ") +
                                             (socket ? socket->errorString() : QStringLiteral("closed")));
        }
        // A chunk never spans head and body. Example: with a 200-byte head and a 100 000-byte
        // body, the writes are 200 from the head, then 65 536 and 34 464 from the body.
        while (queued < total && socket->bytesToWrite() < kMaxPendingWrite) {
            const bool inHead = queued < head.size();
            const char* from = inHead ? head.constData() + queued : body.constData() + (queued - head.size());
            const qint64 left = inHead ? head.size() - queued : total - queued;
            const qint64 n = socket->write(from, std::min(kWriteChunk, left));
            if (n <= 0) {
                throw TcpConnectionException(TcpConnectionException::socketError,
                                             QStringLiteral("Write failed: ") + socket->errorString());
            }
            queued += n;
        }
        const qint64 pending = socket->bytesToWrite();
        // What has left Qt's write buffer: queued minus what Qt still holds.
        const qint64 written = std::clamp<qint64>(queued - pending, 0, total);
        const bool flushed = written == total && pending == 0 && (!ssl || ssl->encryptedBytesToWrite() == 0);
        // Fires only on change, and reports the total only once everything is flushed, so a caller
        // never sees completion while data still waits in the TLS layer.
        if (onProgress && written != reported && (written < total || flushed)) {
            reported = written;
            onProgress(written, total);
        }
        if (flushed) co_return;
        // Checked on every turn: bytes arriving from the peer wake this loop too.
        if (Clock::now() >= deadline) throw timedOut();
        const auto event = co_await TcpSocketWaiter(
            socket,
            TcpSocketWaiter::bytesWritten | TcpSocketWaiter::readyRead | TcpSocketWaiter::error |
                TcpSocketWaiter::disconnected,
            deadline, _cancel);
        throwIfFailed();
        if (event == TcpSocketWaiter::timeout) throw timedOut();
    }
}

// Waits until at least one new byte is in _buffer (true) or the peer has closed the stream
// (false). The deadline is absolute and shared across calls, so it caps the whole read rather than
// the gap between bytes.
QCoro::Task<bool> TcpConnection::waitForData(std::chrono::steady_clock::time_point deadline) {
    const qsizetype start = _buffer.size();
    auto timedOut = [this] {
        if (_socket) _socket->abort();
        return TcpConnectionException(TcpConnectionException::receiveTimeout, QStringLiteral("Receive timeout reached"));
    };
    for (;;) {
        throwIfFailed();
        pullAvailable();
        throwIfFailed();
        if (_buffer.size() > start) {
            // Bytes that keep arriving do not extend the deadline; the last ones before a close still count.
            const bool open = _socket && _socket->state() == QAbstractSocket::ConnectedState &&
                              _socket->error() != QAbstractSocket::RemoteHostClosedError;
            if (open && Clock::now() >= deadline) throw timedOut();
            co_return true;
        }
        if (streamEnded()) co_return false;
        if (Clock::now() >= deadline) throw timedOut();
        co_await TcpSocketWaiter(_socket.get(),
                                 TcpSocketWaiter::readyRead | TcpSocketWaiter::error | TcpSocketWaiter::disconnected,
                                 deadline, _cancel);
    }
}

// Returns the whole buffer only after the peer closes; a reset seen on the duplicate descriptor
// makes it an error even when bytes arrived.
QCoro::Task<QByteArray> TcpConnection::readUntilClosed(std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    while (co_await waitForData(deadline)) {
    }
    if (_peerReset) {
        throw TcpConnectionException(TcpConnectionException::socketError, QStringLiteral("Connection reset by peer"));
    }
    co_return take();
}

// One request-reply round: connect with a reset watch (two slots), send, read until the peer
// closes, then give the slots back. Any throw on the way destroys conn, which releases its slots
// too.
QCoro::Task<QByteArray> TcpConnection::exchange(QString host, quint16 port, QByteArray request,
                                                TcpExchangeOptions options, std::shared_ptr<CancelSignal> cancel) {
    auto conn = co_await connect(host, port, options.connectTimeout, cancel, ResetWatch::on);
    // Set before writing, because writeAll already pulls early reply bytes into the buffer under
    // this limit.
    conn->setReceiveLimit(options.maxBytes);
    co_await conn->writeAll(std::move(request), options.sendTimeout);
    QByteArray reply = co_await conn->readUntilClosed(options.receiveTimeout);
    conn->close();
    co_return reply;
}
