#pragma once

#include <QByteArray>

#include <QCoroTask>

#include <chrono>
#include <coroutine>
#include <cstdint>
#include <memory>
#include <optional>

#include "toolkit_services/repositories/base/socket_budget.h"
#include "toolkit_services/util/cancel_signal.h"

// The probe's TCP connection: a plain non-blocking socket watched through
// the thread's ProbeReactor, with its deadlines on the thread's
// ProbeDeadlines. It carries none of a general socket's machinery (a scan
// opens tens of thousands). Use it on one thread; the socket is closed with
// the object. connect() answers its failure; the other operations throw
// ProbeSocket::Failure. A fired cancel signal fails them. POSIX sockets and Linux epoll.
class ProbeSocket {
public:
    using Clock = std::chrono::steady_clock;

    // descriptorLimit: no socket could be opened for lack of descriptors;
    // budgetRefused: the SocketBudget gave no slot (its deadline, its rules).
    struct Failure {
        enum Kind { refused, timeout, error, cancelled, descriptorLimit, budgetRefused } kind;
    };

    ~ProbeSocket();
    ProbeSocket(const ProbeSocket&) = delete;
    ProbeSocket& operator=(const ProbeSocket&) = delete;

    // A connection, or why there is none.
    struct Connected {
        std::unique_ptr<ProbeSocket> socket;
        std::optional<Failure::Kind> failure;
        SocketBudget::Refusal refusal = SocketBudget::Refusal::none;
    };

    // Connects to an IPv4 address (host order) within the timeout. The
    // socket first takes its descriptor from the SocketBudget, waiting for
    // one when none is free (not part of the timeout). Never throws: a
    // failure comes back in the answer.
    static QCoro::Task<Connected> connect(std::uint32_t address, std::uint16_t port,
                                         std::chrono::milliseconds timeout, std::shared_ptr<CancelSignal> cancel);

    // Sends all the bytes within the timeout.
    QCoro::Task<void> send(QByteArray data, std::chrono::milliseconds timeout);

    // Appends what arrives to the buffer: true once at least one byte more
    // came, false when the peer has closed. Fails at the deadline, and on a
    // reset, but only once the bytes that came before it are in the buffer.
    QCoro::Task<bool> waitForData(Clock::time_point deadline);

    const QByteArray& buffer() const { return _buffer; }
    void consume(qsizetype n);

private:
    class Wait;
    enum class Readiness { readable, writable };

    ProbeSocket(int descriptor, std::shared_ptr<CancelSignal> cancel, SocketBudget::Slot slot);
    // Reads what the socket holds; false when the peer has closed or reset.
    bool pull();
    void throwIfCancelled() const;

    int _descriptor = -1;
    std::shared_ptr<CancelSignal> _cancel;
    // Given back after the descriptor is closed.
    SocketBudget::Slot _slot;

    QByteArray _buffer;
    bool _peerClosed = false;
    bool _broken = false;  // reset or failed after the bytes in the buffer
};
