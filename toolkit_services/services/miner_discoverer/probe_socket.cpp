#include "toolkit_services/services/miner_discoverer/probe_socket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <optional>

#include "toolkit_services/services/miner_discoverer/probe_deadlines.h"
#include "toolkit_services/services/miner_discoverer/probe_reactor.h"

namespace {

constexpr qsizetype kReadChunk = 16 * 1024;
// What one wake-up reads at most; the rest waits for the next.
constexpr qsizetype kReadPerWakeUp = 256 * 1024;

[[noreturn]] void fail(ProbeSocket::Failure::Kind kind) { throw ProbeSocket::Failure{kind}; }

}  // namespace

// One wait for readiness, the deadline or the cancel signal, whichever comes
// first. Resumes its coroutine from the event of the first one.
class ProbeSocket::Wait {
public:
    enum Outcome { ready, timeout, cancelled, failed };

    Wait(ProbeSocket& socket, Readiness readiness, Clock::time_point deadline)
        : _socket(socket), _readiness(readiness), _deadline(deadline) {}
    Wait(const Wait&) = delete;
    Wait& operator=(const Wait&) = delete;
    ~Wait() {
        if (_armed) disarm();
    }

    bool await_ready() const noexcept { return false; }

    bool await_suspend(std::coroutine_handle<> handle) {
        if (_socket._cancel && _socket._cancel->isCancelled()) {
            _outcome = cancelled;
            return false;
        }
        ProbeReactor* reactor = ProbeReactor::forThisThread();
        const auto interest = _readiness == Readiness::readable ? ProbeReactor::readable : ProbeReactor::writable;
        if (!reactor || !reactor->watchOnce(_socket._descriptor, interest, [this] {
                _watching = false;  // fired: nothing to cancel
                finish(ready);
            }, _token)) {
            _outcome = failed;
            return false;
        }
        _handle = handle;
        _armed = true;
        _watching = true;
        _entry = ProbeDeadlines::forThisThread().add(_deadline, [this] {
            _entry.reset();  // already taken off the queue
            finish(timeout);
        });
        if (_socket._cancel) _cancelId = _socket._cancel->onCancel([this] { finish(cancelled); });
        return true;
    }

    Outcome await_resume() const noexcept { return _outcome; }

    void finish(Outcome outcome) {
        if (!_armed) return;
        disarm();
        _outcome = outcome;
        _handle.resume();  // may end the coroutine and this object with it
    }

private:
    void disarm() {
        _armed = false;
        if (_watching) {
            if (auto* reactor = ProbeReactor::forThisThread()) reactor->cancel(_token);
            _watching = false;
        }
        if (_entry) ProbeDeadlines::forThisThread().cancel(*_entry);
        _entry.reset();
        if (_socket._cancel && _cancelId != 0) _socket._cancel->removeHandler(_cancelId);
        _cancelId = 0;
    }

    ProbeSocket& _socket;
    Readiness _readiness;
    Clock::time_point _deadline;
    std::coroutine_handle<> _handle;
    Outcome _outcome = ready;
    bool _armed = false;
    bool _watching = false;
    std::uint64_t _token = 0;
    std::optional<ProbeDeadlines::Entry> _entry;
    CancelSignal::HandlerId _cancelId = 0;
};

ProbeSocket::ProbeSocket(int descriptor, std::shared_ptr<CancelSignal> cancel, SocketBudget::Slot slot)
    : _descriptor(descriptor), _cancel(std::move(cancel)), _slot(std::move(slot)) {}

ProbeSocket::~ProbeSocket() {
    if (_descriptor < 0) return;
    if (auto* reactor = ProbeReactor::forThisThread()) reactor->forget(_descriptor);
    ::close(_descriptor);
}

void ProbeSocket::throwIfCancelled() const {
    if (_cancel && _cancel->isCancelled()) fail(Failure::cancelled);
}

QCoro::Task<ProbeSocket::Connected> ProbeSocket::connect(std::uint32_t address, std::uint16_t port,
                                                        std::chrono::milliseconds timeout,
                                                        std::shared_ptr<CancelSignal> cancel) {
    // No throw here: most probes of a scan end refused or timed out, and an
    // exception through the coroutines costs more than the connect itself.
    SocketBudget::Grant grant = co_await SocketBudget::instance().acquire(1, cancel);
    if (!grant.slot.isHeld()) {
        const bool refused = grant.refusal == SocketBudget::Refusal::timedOut ||
                             grant.refusal == SocketBudget::Refusal::secondGrant;
        co_return Connected{nullptr, refused ? Failure::budgetRefused : Failure::cancelled, grant.refusal};
    }
    // Made on first use: its epoll set is a descriptor too.
    if (ProbeReactor::forThisThread() == nullptr) co_return Connected{nullptr, Failure::descriptorLimit};
    const int descriptor = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (descriptor < 0) {
        const bool noDescriptor = errno == EMFILE || errno == ENFILE;
        co_return Connected{nullptr, noDescriptor ? Failure::descriptorLimit : Failure::error};
    }
    SocketBudget::Slot slot = std::move(grant.slot);
    std::unique_ptr<ProbeSocket> socket(new ProbeSocket(descriptor, std::move(cancel), std::move(slot)));
    if (socket->_cancel && socket->_cancel->isCancelled()) co_return Connected{nullptr, Failure::cancelled};
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_port = htons(port);
    peer.sin_addr.s_addr = htonl(address);
    if (::connect(descriptor, reinterpret_cast<const sockaddr*>(&peer), sizeof peer) == 0) {
        co_return Connected{std::move(socket), std::nullopt};
    }
    if (errno == ECONNREFUSED) co_return Connected{nullptr, Failure::refused};
    if (errno != EINPROGRESS) co_return Connected{nullptr, Failure::error};
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        const auto outcome = co_await Wait(*socket, Readiness::writable, deadline);
        if (outcome == Wait::timeout) co_return Connected{nullptr, Failure::timeout};
        if (outcome == Wait::cancelled) co_return Connected{nullptr, Failure::cancelled};
        if (outcome == Wait::failed) co_return Connected{nullptr, Failure::error};
        int error = 0;
        socklen_t length = sizeof error;
        if (::getsockopt(descriptor, SOL_SOCKET, SO_ERROR, &error, &length) != 0) {
            co_return Connected{nullptr, Failure::error};
        }
        if (error == 0) co_return Connected{std::move(socket), std::nullopt};
        if (error == ECONNREFUSED) co_return Connected{nullptr, Failure::refused};
        if (error != EINPROGRESS && error != EALREADY) co_return Connected{nullptr, Failure::error};
    }
}

QCoro::Task<void> ProbeSocket::send(QByteArray data, std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    qsizetype sent = 0;
    while (sent < data.size()) {
        throwIfCancelled();
        const ssize_t n = ::send(_descriptor, data.constData() + sent, static_cast<size_t>(data.size() - sent),
                                 MSG_NOSIGNAL);
        if (n > 0) {
            sent += n;
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) fail(Failure::error);
        const auto outcome = co_await Wait(*this, Readiness::writable, deadline);
        if (outcome == Wait::timeout) fail(Failure::timeout);
        if (outcome == Wait::cancelled) fail(Failure::cancelled);
        if (outcome == Wait::failed) fail(Failure::error);
    }
}

bool ProbeSocket::pull() {
    qsizetype taken = 0;
    while (taken < kReadPerWakeUp) {
        const qsizetype before = _buffer.size();
        _buffer.resize(before + kReadChunk);
        const ssize_t n = ::recv(_descriptor, _buffer.data() + before, kReadChunk, 0);
        _buffer.resize(before + std::max<ssize_t>(n, 0));
        if (n > 0) {
            taken += n;
            continue;
        }
        if (n == 0) {
            _peerClosed = true;
            return false;
        }
        if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return true;
        // A reset: the bytes that came before it are read first.
        _broken = true;
        return false;
    }
    return true;
}

QCoro::Task<bool> ProbeSocket::waitForData(Clock::time_point deadline) {
    const qsizetype start = _buffer.size();
    for (;;) {
        throwIfCancelled();
        if (_broken) fail(Failure::error);
        if (_peerClosed) co_return _buffer.size() > start;
        pull();
        if (_buffer.size() > start) co_return true;
        if (_broken) fail(Failure::error);
        if (_peerClosed) co_return false;
        const auto outcome = co_await Wait(*this, Readiness::readable, deadline);
        if (outcome == Wait::timeout) fail(Failure::timeout);
        if (outcome == Wait::cancelled) fail(Failure::cancelled);
        if (outcome == Wait::failed) fail(Failure::error);
    }
}

void ProbeSocket::consume(qsizetype n) { _buffer.remove(0, std::min(n, _buffer.size())); }
