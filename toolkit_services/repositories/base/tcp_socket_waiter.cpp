/*
 * Suspends a coroutine until the socket emits one of the requested signals, a single-shot timer
 * reaches the deadline, or the cancel signal fires, whichever comes first. Each source is wired to
 * finish(), which records the first event, tears down every other source and queues the resume on
 * the event loop. The Qt connections use _context as receiver, so they end with the waiter.
 */
#include "toolkit_services/repositories/base/tcp_socket_waiter.h"

#include <QSslSocket>

TcpSocketWaiter::TcpSocketWaiter(QAbstractSocket* socket, unsigned events,
                                 std::chrono::steady_clock::time_point deadline,
                                 const std::shared_ptr<CancelSignal>& cancel)
    : _socket(socket), _events(events), _deadline(deadline), _cancel(cancel) {}

// Runs when the frame is destroyed before any event arrived, so no late signal or cancel handler
// calls into a destroyed waiter.
TcpSocketWaiter::~TcpSocketWaiter() {
    for (auto& c : _connections) QObject::disconnect(c);
    if (_cancel && _cancelId != 0) _cancel->removeHandler(_cancelId);
}

bool TcpSocketWaiter::await_ready() const noexcept {
    return false;
}

void TcpSocketWaiter::await_suspend(std::coroutine_handle<> handle) {
    _handle = handle;
    // A cancel that already fired still goes through finish(), so the resume is queued instead of
    // running inside await_suspend.
    if (_cancel && _cancel->isCancelled()) {
        finish(cancelled);
        return;
    }
    if (_events & connected) {
        _connections.push_back(QObject::connect(_socket, &QAbstractSocket::connected, &_context,
                                                [this] { finish(connected); }));
    }
    if (_events & encrypted) {
        if (auto* ssl = qobject_cast<QSslSocket*>(_socket)) {
            _connections.push_back(
                QObject::connect(ssl, &QSslSocket::encrypted, &_context, [this] { finish(encrypted); }));
        }
    }
    if (_events & readyRead) {
        _connections.push_back(
            QObject::connect(_socket, &QIODevice::readyRead, &_context, [this] { finish(readyRead); }));
    }
    if (_events & bytesWritten) {
        _connections.push_back(QObject::connect(_socket, &QIODevice::bytesWritten, &_context,
                                                [this](qint64) { finish(bytesWritten); }));
        if (auto* ssl = qobject_cast<QSslSocket*>(_socket)) {
            _connections.push_back(QObject::connect(ssl, &QSslSocket::encryptedBytesWritten, &_context,
                                                    [this](qint64) { finish(bytesWritten); }));
        }
    }
    if (_events & disconnected) {
        _connections.push_back(QObject::connect(_socket, &QAbstractSocket::disconnected, &_context,
                                                [this] { finish(disconnected); }));
    }
    if (_events & error) {
        _connections.push_back(QObject::connect(_socket, &QAbstractSocket::errorOccurred, &_context,
                                                [this](QAbstractSocket::SocketError) { finish(error); }));
    }
    if (_cancel) {
        _cancelId = _cancel->onCancel([this] { finish(cancelled); });
    }
    const auto now = std::chrono::steady_clock::now();
    // The extra millisecond makes up for the truncation by duration_cast, so the timer never fires
    // before the deadline; a deadline already past gives 0, which fires on the next event-loop
    // pass.
    const auto remaining =
        _deadline > now ? std::chrono::duration_cast<std::chrono::milliseconds>(_deadline - now).count() + 1 : 0;
    _timer.setSingleShot(true);
    _timer.setTimerType(Qt::PreciseTimer);
    _connections.push_back(QObject::connect(&_timer, &QTimer::timeout, &_context, [this] { finish(timeout); }));
    // Capping at one day keeps the value inside int.
    _timer.start(static_cast<int>(std::min<long long>(remaining, 24LL * 3600 * 1000)));
}

void TcpSocketWaiter::finish(Event event) {
    // Only the first event counts; for example, errorOccurred followed by disconnected resumes
    // once, with error.
    if (_done) return;
    _done = true;
    _result = event;
    _timer.stop();
    for (auto& c : _connections) QObject::disconnect(c);
    _connections.clear();
    if (_cancel && _cancelId != 0) {
        _cancel->removeHandler(_cancelId);
        _cancelId = 0;
    }
    auto handle = _handle;
    QMetaObject::invokeMethod(&_context, [handle] { handle.resume(); }, Qt::QueuedConnection);
}
