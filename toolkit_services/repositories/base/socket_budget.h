#pragma once

#include <QObject>
#include <QString>

#include <coroutine>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>

#include "toolkit_services/util/cancel_signal.h"

// The descriptors that device connections may hold at once, process-wide.
// Each device socket takes its slots (one per descriptor it holds) before it
// is opened and gives them back when it is closed; a socket that finds too
// few free waits for them, in order of arrival. So a scan or an operation
// over many devices never runs into the open-files limit: its connections
// wait instead of failing. The capacity is the open-files soft limit, read
// when first needed, less a reserve for everything else the process opens.
// Thread-safe; a waiter resumes from its own thread's event loop.
class SocketBudget {
public:
    // Slots held; given back when released or destroyed. Move-only.
    class Slot {
    public:
        Slot() = default;
        Slot(const Slot&) = delete;
        Slot& operator=(const Slot&) = delete;
        Slot(Slot&& other) noexcept;
        Slot& operator=(Slot&& other) noexcept;
        ~Slot() { release(); }

        bool isHeld() const { return _count > 0; }
        void release();

    private:
        friend class SocketBudget;
        Slot(SocketBudget* budget, int count) : _budget(budget), _count(count) {}

        SocketBudget* _budget = nullptr;
        int _count = 0;
    };

    // Awaitable result of acquire(): the slots, or no slot when the cancel
    // signal fired first.
    class Acquire {
    public:
        Acquire(SocketBudget& budget, int count, std::shared_ptr<CancelSignal> cancel);
        Acquire(const Acquire&) = delete;
        Acquire& operator=(const Acquire&) = delete;
        ~Acquire();

        bool await_ready() const noexcept { return false; }
        bool await_suspend(std::coroutine_handle<> handle);
        Slot await_resume();

    private:
        struct Waiter;
        friend class SocketBudget;

        void onCancel();

        SocketBudget& _budget;
        int _count;
        std::shared_ptr<CancelSignal> _cancel;
        CancelSignal::HandlerId _cancelId = 0;
        // Made on the waiting thread when it has to wait: the resumption is posted to it.
        std::unique_ptr<QObject> _context;
        std::shared_ptr<Waiter> _waiter;
        bool _granted = false;
        bool _taken = false;
    };

    // The capacity under an open-files limit: the limit less a reserve for
    // the rest of the process (an eighth of it, from 32 to 1024), at least 1.
    static std::int64_t capacityFor(std::uint64_t openFilesLimit);

    static SocketBudget& instance();

    // The open-files soft limit now (the largest number when unlimited).
    static std::uint64_t openFilesLimit();
    // The error text of a socket that cannot be opened for lack of
    // descriptors: "Cannot open a socket to <where>: the open-files limit
    // (<n>) is reached".
    static QString limitReachedMessage(const QString& where);

    // Takes `count` slots (at least 1, at most the capacity).
    [[nodiscard]] Acquire acquire(int count, std::shared_ptr<CancelSignal> cancel = nullptr);

    std::int64_t capacity();
    std::int64_t inUse();
    // Acquirers waiting for slots.
    std::size_t waiting();
    // A fixed capacity (tests); 0 or less: from the open-files limit again.
    void setCapacity(std::int64_t capacity);

private:
    SocketBudget() = default;

    void release(int count);
    // With the mutex held.
    void ensureCapacity();
    void grantWaiting();

    std::mutex _mutex;
    std::int64_t _capacity = -1;
    bool _fixedCapacity = false;
    std::int64_t _inUse = 0;
    std::deque<std::shared_ptr<Acquire::Waiter>> _waiters;
};
