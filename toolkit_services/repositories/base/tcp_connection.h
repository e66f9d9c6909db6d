#pragma once

#include <QByteArray>
#include <QString>

#include <QCoroTask>

#include <chrono>
#include <functional>
#include <memory>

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
class TcpConnection {
public:
    using ProgressFn = std::function<void(qint64 written, qint64 total)>;

    ~TcpConnection();
    TcpConnection(const TcpConnection&) = delete;
    TcpConnection& operator=(const TcpConnection&) = delete;

    // Connects within the timeout; a refused connection fails at once.
    static QCoro::Task<std::unique_ptr<TcpConnection>> connect(QString host, quint16 port,
                                                               std::chrono::milliseconds timeout,
                                                               std::shared_ptr<CancelSignal> cancel = nullptr);
    // TLS variant; acceptAnyCertificate skips peer verification.
    static QCoro::Task<std::unique_ptr<TcpConnection>> connectEncrypted(QString host, quint16 port,
                                                                        std::chrono::milliseconds timeout,
                                                                        bool acceptAnyCertificate,
                                                                        std::shared_ptr<CancelSignal> cancel = nullptr);

    // Writes all bytes and waits until the socket has handed them to the
    // system, within the timeout. Progress reports bytes handed over so far.
    // Bytes the peer sends meanwhile are kept in the read buffer.
    QCoro::Task<void> writeAll(QByteArray data, std::chrono::milliseconds timeout, ProgressFn onProgress = {});

    // Waits for at least one byte more (appended to the read buffer); false
    // when the peer has closed. Fails with receiveTimeout at the deadline.
    QCoro::Task<bool> waitForData(std::chrono::steady_clock::time_point deadline);

    // Reads until the peer closes, within the timeout, at most maxBytes
    // (more fails with tooLarge). Returns everything read, the buffer included.
    QCoro::Task<QByteArray> readUntilClosed(std::chrono::milliseconds timeout, qint64 maxBytes = 16 * 1024 * 1024);

    // Bytes received and not yet taken; take() empties the buffer.
    const QByteArray& buffer() const { return _buffer; }
    QByteArray take();
    // Drops the first n bytes of the buffer.
    void consume(qsizetype n);

    bool peerClosed() const { return _peerClosed; }
    void close();

    // Connect, write the request, read until the peer closes.
    static QCoro::Task<QByteArray> exchange(QString host, quint16 port, QByteArray request,
                                            TcpExchangeOptions options,
                                            std::shared_ptr<CancelSignal> cancel = nullptr);

private:
    TcpConnection() = default;
    void pullAvailable();
    void throwIfCancelled() const;

    static QCoro::Task<std::unique_ptr<TcpConnection>> open(QString host, quint16 port,
                                                            std::chrono::milliseconds timeout, bool tls,
                                                            bool acceptAnyCertificate,
                                                            std::shared_ptr<CancelSignal> cancel);

    struct CancelState;
    std::unique_ptr<QTcpSocket> _socket;
    std::shared_ptr<CancelSignal> _cancel;
    std::shared_ptr<CancelState> _cancelState;
    QByteArray _buffer;
    bool _peerClosed = false;
};
