#pragma once

#include <QObject>
#include <QString>

#include <chrono>
#include <coroutine>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>

#include "toolkit_services/util/cancel_signal.h"

// The descriptors that device connections may hold at once, process-wide.
// Each device socket takes its slots (one per descriptor it holds) before it
// is opened and gives them back when it is closed; a socket that finds too
// few free waits for them, in order of arrival. So a scan or an operation
// over many devices never runs into the open-files limit: its connections
// wait instead of failing. The capacity is the open-files soft limit less
// what the rest of the process needs (DescriptorReserve), at least 1.
//
// Rules that keep the budget from locking up:
// - A holder never waits for a second grant while it holds one: a request
//   (known by its cancel signal) that holds slots and asks for more is
//   refused at once (Refusal::secondGrant) instead of waiting, since
//   holders that all wait for each other would never give anything back.
//   A socket that needs two descriptors asks for both in one grant.
// - A wait has a deadline of its own (waitTimeout): a socket that gets no
//   slot by then is refused (Refusal::timedOut) with a text naming the limit.
// - Slots come back whether or not their coroutine ever resumes: a worker's
//   end gives back everything taken on its thread, grants posted to it
//   included (releaseThread).
// Thread-safe; a waiter resumes from its own thread's event loop.
class SocketBudget {
public:
    enum class Refusal { none, cancelled, timedOut, secondGrant, threadEnded };

    // Slots held; given back when released or destroyed. Move-only.
    class Slot {
    public:
        Slot() = default;
        Slot(const Slot&) = delete;
        Slot& operator=(const Slot&) = delete;
        Slot(Slot&& other) noexcept;
        Slot& operator=(Slot&& other) noexcept;
        ~Slot() { release(); }

        bool isHeld() const { return _id != 0; }
        void release();

    private:
        friend class SocketBudget;
        Slot(SocketBudget* budget, std::uint64_t id) : _budget(budget), _id(id) {}

        SocketBudget* _budget = nullptr;
        std::uint64_t _id = 0;
    };

    // What an acquire gives: the slots, or why there are none.
    struct Grant {
        Slot slot;
        Refusal refusal = Refusal::none;
    };

    // Awaitable result of acquire().
    class Acquire {
    public:
        Acquire(SocketBudget& budget, int count, std::shared_ptr<CancelSignal> cancel);
        Acquire(const Acquire&) = delete;
        Acquire& operator=(const Acquire&) = delete;
        ~Acquire();

        bool await_ready() const noexcept { return false; }
        bool await_suspend(std::coroutine_handle<> handle);
        Grant await_resume();

    private:
        struct Waiter;
        friend class SocketBudget;

        void onCancel();
        void onDeadline();

        SocketBudget& _budget;
        int _count;
        std::shared_ptr<CancelSignal> _cancel;
        CancelSignal::HandlerId _cancelId = 0;
        // Made on the waiting thread when it has to wait: the resumption and
        // the deadline are posted to it.
        std::unique_ptr<QObject> _context;
        std::shared_ptr<Waiter> _waiter;
        Refusal _refusal = Refusal::none;
        std::uint64_t _hold = 0;
        bool _taken = false;
    };

    static SocketBudget& instance();

    // The open-files soft limit now (the largest number when unlimited).
    static std::uint64_t openFilesLimit();
    // The error text of a socket that cannot be opened for lack of
    // descriptors: "Cannot open a socket to <where>: the open-files limit
    // (<n>) is reached".
    static QString limitReachedMessage(const QString& where);
    // The error text of a refused grant for a socket to `where`.
    QString refusalMessage(Refusal refusal, const QString& where);

    // How long a socket waits for its slots (180 s; settable for tests).
    static std::chrono::milliseconds waitTimeout();
    static void setWaitTimeout(std::chrono::milliseconds timeout);

    // Takes `count` slots (at least 1, at most the capacity) for the request
    // whose cancel signal is given.
    [[nodiscard]] Acquire acquire(int count, std::shared_ptr<CancelSignal> cancel = nullptr);

    std::int64_t capacity();
    std::int64_t inUse();
    // Acquirers waiting for slots.
    std::size_t waiting();
    // A fixed capacity (tests); 0 or less: from the open-files limit again.
    void setCapacity(std::int64_t capacity);
    // The reserve changed: the capacity follows (DescriptorReserve calls it).
    void reserveChanged();

    // Gives back every slot taken on the calling thread, the grants posted
    // to it included, and drops its waiters: for a thread whose loop has
    // stopped, so that work abandoned there keeps nothing.
    void releaseThread();

private:
    struct Hold {
        int count = 0;
        std::thread::id owner;
        const void* holder = nullptr;
    };

    SocketBudget() = default;

    void giveBack(std::uint64_t id);
    // With the mutex held.
    void release(std::uint64_t id);
    std::uint64_t hold(int count, std::thread::id owner, const void* holder);
    void drop(std::unordered_map<std::uint64_t, Hold>::iterator entry);
    void ensureCapacity();
    void grantWaiting();
    static QString limitText();

    std::mutex _mutex;
    std::int64_t _capacity = -1;
    bool _fixedCapacity = false;
    std::int64_t _inUse = 0;
    std::uint64_t _nextHold = 0;
    std::unordered_map<std::uint64_t, Hold> _holds;
    // Live holds per holder (request).
    std::unordered_map<const void*, int> _holders;
    std::deque<std::shared_ptr<Acquire::Waiter>> _waiters;
};
