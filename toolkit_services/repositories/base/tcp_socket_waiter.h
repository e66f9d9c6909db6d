#pragma once

#include <QAbstractSocket>
#include <QMetaObject>
#include <QObject>
#include <QTimer>

#include <chrono>
#include <coroutine>
#include <memory>
#include <vector>

#include "toolkit_services/util/cancel_signal.h"

// Awaitable that waits on one socket for the first of a set of events, the
// deadline, or a cancel. The coroutine is always resumed from the event loop
// (queued), never inside the socket's own signal, so it may delete the
// socket right after waking. Used by TcpConnection and HttpClient.
class TcpSocketWaiter {
public:
    enum Event : unsigned {
        none = 0,
        connected = 1u << 0,
        encrypted = 1u << 1,
        readyRead = 1u << 2,
        bytesWritten = 1u << 3,
        disconnected = 1u << 4,
        error = 1u << 5,
        timeout = 1u << 6,
        cancelled = 1u << 7,
    };

    TcpSocketWaiter(QAbstractSocket* socket, unsigned events, std::chrono::steady_clock::time_point deadline,
                    const std::shared_ptr<CancelSignal>& cancel);
    TcpSocketWaiter(const TcpSocketWaiter&) = delete;
    TcpSocketWaiter& operator=(const TcpSocketWaiter&) = delete;
    ~TcpSocketWaiter();

    bool await_ready() const noexcept;
    void await_suspend(std::coroutine_handle<> handle);
    Event await_resume() const noexcept { return _result; }

private:
    void finish(Event event);

    QAbstractSocket* _socket;
    unsigned _events;
    std::chrono::steady_clock::time_point _deadline;
    std::shared_ptr<CancelSignal> _cancel;
    CancelSignal::HandlerId _cancelId = 0;
    std::coroutine_handle<> _handle;
    Event _result = none;
    bool _done = false;
    QObject _context;
    QTimer _timer;
    std::vector<QMetaObject::Connection> _connections;
};
