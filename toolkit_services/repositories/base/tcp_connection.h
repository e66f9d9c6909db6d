#pragma once

#include <QByteArray>
#include <QString>

#include <QCoroTask>

#include <chrono>
#include <functional>
#include <memory>

#include "toolkit_services/repositories/base/socket_budget.h"
#include "toolkit_services/repositories/base/tcp_connection_exception.h"

class CancelSignal;
class QTcpSocket;
class QSslSocket;

// Timeouts and limits of one raw TCP exchange.
struct TcpExchangeOptions {
    std::chrono::milliseconds connectTimeout{30'000};
    std::chrono::milliseconds sendTimeout{120'000};
    // Deadline for the whole reply, from the end of sending until the peer closes.
    std::chrono::milliseconds receiveTimeout{15'000};
    qint64 maxBytes = 16 * 1024 * 1024;
};

// One raw TCP (or TLS) connection, driven by coroutines on the calling
// thread's event loop. Every operation throws TcpConnectionException. The
// cancel signal given to connect() stays attached: when it fires the socket
// is aborted and the pending (and every later) operation fails with kind
// cancelled. The socket is closed and deleted with the object.
//
// Every phase ends at its deadline whatever the peer sends meanwhile. The
// bytes received (while writing too) are held until consumed, at most
// receiveLimit() of them: more fails the pending or next operation with
// tooLarge, and the socket is aborted.
class TcpConnection {
public:
    using ProgressFn = std::function<void(qint64 written, qint64 total)>;

    static constexpr qint64 defaultReceiveLimit = 16 * 1024 * 1024;

    ~TcpConnection();
    TcpConnection(const TcpConnection&) = delete;
    TcpConnection& operator=(const TcpConnection&) = delete;

    // Whether a reset by the peer is told apart from its close (see
    // peerReset()). That holds a second descriptor of the socket until
    // close. Only on Linux; elsewhere a reset counts as a close.
    enum class ResetWatch { off, on };

    // Connects within the timeout; a refused connection fails at once. The
    // socket first takes its descriptors from the SocketBudget, waiting for
    // them when none are free (that wait is not part of the timeout).
    static QCoro::Task<std::unique_ptr<TcpConnection>> connect(QString host, quint16 port,
                                                               std::chrono::milliseconds timeout,
                                                               std::shared_ptr<CancelSignal> cancel = nullptr,
                                                               ResetWatch resetWatch = ResetWatch::off);
    // TLS variant; acceptAnyCertificate skips peer verification.
    static QCoro::Task<std::unique_ptr<TcpConnection>> connectEncrypted(QString host, quint16 port,
                                                                        std::chrono::milliseconds timeout,
                                                                        bool acceptAnyCertificate,
                                                                        std::shared_ptr<CancelSignal> cancel = nullptr);

    qint64 receiveLimit() const { return _receiveLimit; }
    void setReceiveLimit(qint64 maxBytes) { _receiveLimit = maxBytes; }

    // Writes all bytes (head, then body) and waits until the socket has
    // handed them to the system, within the timeout. Progress reports bytes
    // handed over so far. Bytes the peer sends meanwhile are kept.
    QCoro::Task<void> writeAll(QByteArray head, QByteArray body, std::chrono::milliseconds timeout,
                               ProgressFn onProgress = {});
    QCoro::Task<void> writeAll(QByteArray data, std::chrono::milliseconds timeout, ProgressFn onProgress = {});

    // Waits for at least one byte more; false when the peer has ended the
    // stream (a TCP close, a reset, or a TLS close_notify). Fails with
    // receiveTimeout at the deadline, even while bytes keep arriving.
    QCoro::Task<bool> waitForData(std::chrono::steady_clock::time_point deadline);

    // Reads until the peer closes, within the timeout; a reset seen by the
    // reset watch fails with socketError. Returns everything held.
    QCoro::Task<QByteArray> readUntilClosed(std::chrono::milliseconds timeout);

    // Bytes received and not yet consumed. Dropping bytes from the front
    // costs nothing (the array only moves its start).
    const QByteArray& buffer() const { return _buffer; }
    // Drops the first n bytes of the buffer.
    void consume(qsizetype n);
    // Takes the first n bytes out of the buffer (without a copy when they are all).
    QByteArray take(qsizetype n);
    QByteArray take() { return take(_buffer.size()); }

    bool peerClosed() const { return _peerClosed; }
    // True when the peer ended the stream with a reset (see ResetWatch).
    bool peerReset() const { return _peerReset; }
    void close();

    // Connect (watching for a reset), write the request, read until the peer closes.
    static QCoro::Task<QByteArray> exchange(QString host, quint16 port, QByteArray request,
                                            TcpExchangeOptions options,
                                            std::shared_ptr<CancelSignal> cancel = nullptr);

private:
    TcpConnection() = default;
    void pullAvailable();
    void throwIfFailed() const;
    // True once the peer has ended the stream; throws for a socket error.
    bool streamEnded();
    void releaseShadow();
    void watchForReset();

    static QCoro::Task<std::unique_ptr<TcpConnection>> open(QString host, quint16 port,
                                                            std::chrono::milliseconds timeout, bool tls,
                                                            bool acceptAnyCertificate,
                                                            std::shared_ptr<CancelSignal> cancel,
                                                            ResetWatch resetWatch);

    struct CancelState;
    // The descriptors taken for the socket (and its reset watch).
    SocketBudget::Slot _slot;
    std::unique_ptr<QTcpSocket> _socket;
    std::shared_ptr<CancelSignal> _cancel;
    std::shared_ptr<CancelState> _cancelState;
    QByteArray _buffer;
    qint64 _receiveLimit = defaultReceiveLimit;
    bool _overflow = false;
    bool _peerClosed = false;
    bool _peerReset = false;
    int _shadowFd = -1;
};
