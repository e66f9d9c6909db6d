#include "toolkit_services/repositories/base/tcp_connection.h"

#include <QNetworkProxy>
#include <QSslSocket>
#include <QTcpSocket>

#include "toolkit_services/repositories/base/tcp_socket_waiter.h"
#include "toolkit_services/util/cancel_signal.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr qint64 kWriteChunk = 64 * 1024;
constexpr qint64 kMaxPendingWrite = 256 * 1024;

QString endpoint(const QString& host, quint16 port) {
    return host + QLatin1Char(':') + QString::number(port);
}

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

}  // namespace

struct TcpConnection::CancelState {
    CancelRegistration registration;
};

TcpConnection::~TcpConnection() {
    _cancelState.reset();
    if (_socket) _socket->abort();
    _socket.reset();
}

void TcpConnection::throwIfCancelled() const {
    if (_cancel && _cancel->isCancelled()) {
        throw TcpConnectionException(TcpConnectionException::cancelled, QStringLiteral("Request cancelled"));
    }
}

void TcpConnection::pullAvailable() {
    if (!_socket) return;
    const qint64 available = _socket->bytesAvailable();
    if (available > 0) _buffer += _socket->read(available);
}

QByteArray TcpConnection::take() {
    QByteArray out = std::move(_buffer);
    _buffer.clear();
    return out;
}

void TcpConnection::consume(qsizetype n) {
    _buffer.remove(0, std::min(n, _buffer.size()));
}

void TcpConnection::close() {
    _cancelState.reset();
    if (_socket) _socket->abort();
}

QCoro::Task<std::unique_ptr<TcpConnection>> TcpConnection::connect(QString host, quint16 port,
                                                                   std::chrono::milliseconds timeout,
                                                                   std::shared_ptr<CancelSignal> cancel) {
    return open(std::move(host), port, timeout, false, false, std::move(cancel));
}

QCoro::Task<std::unique_ptr<TcpConnection>> TcpConnection::connectEncrypted(QString host, quint16 port,
                                                                            std::chrono::milliseconds timeout,
                                                                            bool acceptAnyCertificate,
                                                                            std::shared_ptr<CancelSignal> cancel) {
    return open(std::move(host), port, timeout, true, acceptAnyCertificate, std::move(cancel));
}

QCoro::Task<std::unique_ptr<TcpConnection>> TcpConnection::open(QString host, quint16 port,
                                                                std::chrono::milliseconds timeout, bool tls,
                                                                bool acceptAnyCertificate,
                                                                std::shared_ptr<CancelSignal> cancel) {
    std::unique_ptr<TcpConnection> conn(new TcpConnection());
    conn->_cancel = cancel;
    conn->throwIfCancelled();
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
    socket->setProxy(QNetworkProxy::NoProxy);
    // Take every byte as it arrives: Qt drops its read buffer when a later
    // write fails, and an early answer must survive that.
    TcpConnection* self = conn.get();
    QObject::connect(socket, &QIODevice::readyRead, socket, [self] { self->pullAvailable(); });
    if (cancel) {
        conn->_cancelState = std::make_shared<CancelState>(
            CancelState{CancelRegistration(cancel, [socket] { socket->abort(); })});
    }

    const auto deadline = Clock::now() + timeout;
    const QString where = endpoint(host, port);
    if (ssl) {
        ssl->connectToHostEncrypted(host, port);
    } else {
        socket->connectToHost(host, port);
    }
    bool tcpUp = false;
    for (;;) {
        conn->throwIfCancelled();
        if (socket->state() == QAbstractSocket::ConnectedState) tcpUp = true;
        if (ssl ? ssl->isEncrypted() : socket->state() == QAbstractSocket::ConnectedState) break;
        if (socket->state() == QAbstractSocket::UnconnectedState &&
            socket->error() != QAbstractSocket::UnknownSocketError) {
            const auto error = socket->error();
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
        const auto event = co_await TcpSocketWaiter(
            socket,
            TcpSocketWaiter::connected | TcpSocketWaiter::encrypted | TcpSocketWaiter::error |
                TcpSocketWaiter::disconnected,
            deadline, cancel);
        conn->throwIfCancelled();
        if (event == TcpSocketWaiter::connected) tcpUp = true;
        if (event == TcpSocketWaiter::timeout) {
            socket->abort();
            throw TcpConnectionException(
                TcpConnectionException::connectTimeout,
                QStringLiteral("Connect timeout (%1 ms): ").arg(timeout.count()) + where);
        }
        if (event == TcpSocketWaiter::disconnected && socket->error() == QAbstractSocket::UnknownSocketError) {
            throw TcpConnectionException(ssl ? TcpConnectionException::tlsError : TcpConnectionException::socketError,
                                         QStringLiteral("Connection to ") + where +
                                             QStringLiteral(" closed while connecting"));
        }
    }
    co_return conn;
}

QCoro::Task<void> TcpConnection::writeAll(QByteArray data, std::chrono::milliseconds timeout, ProgressFn onProgress) {
    const auto deadline = Clock::now() + timeout;
    const qint64 total = data.size();
    qint64 queued = 0;
    qint64 reported = -1;
    QTcpSocket* socket = _socket.get();
    auto* ssl = qobject_cast<QSslSocket*>(socket);
    for (;;) {
        throwIfCancelled();
        pullAvailable();  // keep an early answer even if the socket fails later
        if (!socket || socket->state() != QAbstractSocket::ConnectedState) {
            throw TcpConnectionException(TcpConnectionException::socketError,
                                         QStringLiteral("Connection lost while sending: ") +
                                             (socket ? socket->errorString() : QStringLiteral("closed")));
        }
        while (queued < total && socket->bytesToWrite() < kMaxPendingWrite) {
            const qint64 n = socket->write(data.constData() + queued, std::min(kWriteChunk, total - queued));
            if (n <= 0) {
                throw TcpConnectionException(TcpConnectionException::socketError,
                                             QStringLiteral("Write failed: ") + socket->errorString());
            }
            queued += n;
        }
        const qint64 pending = socket->bytesToWrite();
        const qint64 written = std::clamp<qint64>(queued - pending, 0, total);
        const bool flushed = written == total && pending == 0 && (!ssl || ssl->encryptedBytesToWrite() == 0);
        if (onProgress && written != reported && (written < total || flushed)) {
            reported = written;
            onProgress(written, total);
        }
        if (flushed) co_return;
        const auto event = co_await TcpSocketWaiter(
            socket,
            TcpSocketWaiter::bytesWritten | TcpSocketWaiter::readyRead | TcpSocketWaiter::error |
                TcpSocketWaiter::disconnected,
            deadline, _cancel);
        throwIfCancelled();
        if (event == TcpSocketWaiter::timeout) {
            socket->abort();
            throw TcpConnectionException(TcpConnectionException::sendTimeout,
                                         QStringLiteral("Send timeout (%1 ms)").arg(timeout.count()));
        }
    }
}

QCoro::Task<bool> TcpConnection::waitForData(std::chrono::steady_clock::time_point deadline) {
    QTcpSocket* socket = _socket.get();
    const qsizetype start = _buffer.size();
    for (;;) {
        throwIfCancelled();
        if (!socket) co_return false;
        pullAvailable();
        if (_buffer.size() > start) co_return true;
        if (_peerClosed) co_return false;
        if (socket->state() != QAbstractSocket::ConnectedState) {
            const auto error = socket->error();
            if (error == QAbstractSocket::RemoteHostClosedError || error == QAbstractSocket::UnknownSocketError) {
                _peerClosed = true;
                co_return false;
            }
            throw TcpConnectionException(TcpConnectionException::socketError,
                                         QStringLiteral("Socket error: ") + socket->errorString());
        }
        const auto event = co_await TcpSocketWaiter(
            socket, TcpSocketWaiter::readyRead | TcpSocketWaiter::error | TcpSocketWaiter::disconnected, deadline,
            _cancel);
        throwIfCancelled();
        pullAvailable();
        if (_buffer.size() > start) co_return true;
        if (event == TcpSocketWaiter::timeout) {
            socket->abort();
            throw TcpConnectionException(TcpConnectionException::receiveTimeout,
                                         QStringLiteral("Receive timeout reached"));
        }
    }
}

QCoro::Task<QByteArray> TcpConnection::readUntilClosed(std::chrono::milliseconds timeout, qint64 maxBytes) {
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        if (_buffer.size() > maxBytes) {
            close();
            throw TcpConnectionException(TcpConnectionException::tooLarge,
                                         QStringLiteral("Reply larger than %1 bytes").arg(maxBytes));
        }
        const bool more = co_await waitForData(deadline);
        if (!more) break;
    }
    co_return take();
}

QCoro::Task<QByteArray> TcpConnection::exchange(QString host, quint16 port, QByteArray request,
                                                TcpExchangeOptions options, std::shared_ptr<CancelSignal> cancel) {
    auto conn = co_await connect(host, port, options.connectTimeout, cancel);
    co_await conn->writeAll(std::move(request), options.sendTimeout);
    QByteArray reply = co_await conn->readUntilClosed(options.receiveTimeout, options.maxBytes);
    conn->close();
    co_return reply;
}
