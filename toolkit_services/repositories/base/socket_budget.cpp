/*
 * Runs the process-wide descriptor budget. acquire() gives an Acquire awaitable that either takes
 * slots at once in await_suspend, or queues a Waiter and suspends. The waiter leaves the queue
 * when grantWaiting, a cancel or its deadline takes it off; its resumption is then posted to the
 * waiting thread's loop, and await_resume turns the outcome into a Slot or a Refusal. Counts,
 * holds and the FIFO queue all sit under one mutex, and every path that frees slots or removes a
 * waiter calls grantWaiting.
 */
#include "toolkit_services/repositories/base/socket_budget.h"

#include <QMetaObject>
#include <QTimer>

#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <limits>
#include <utility>

#include "toolkit_services/repositories/base/descriptor_reserve.h"

// Shared between an Acquire and the budget's queue, so a grant made under the mutex on another
// thread can be read later by await_resume; queued is true only while the waiter sits in _waiters.
struct SocketBudget::Acquire::Waiter {
    int count = 0;
    std::coroutine_handle<> handle;
    QObject* context = nullptr;
    std::thread::id owner;
    const void* holder = nullptr;
    bool queued = false;
    // The hold once granted; why not, when refused while waiting.
    std::uint64_t hold = 0;
    Refusal refusal = Refusal::none;
};

namespace {

// Wait deadline in milliseconds, atomic because waitTimeout and setWaitTimeout may run on
// different threads; 180'000 ms is 180 s.
std::atomic<std::int64_t> gWaitTimeoutMs{180'000};

// Resumes the waiter from its own thread's event loop.
void resumeFromLoop(QObject* context, std::coroutine_handle<> handle) {
    // The context object lives on the thread that created it in await_suspend, so the coroutine
    // resumes there even when the grant happens on another thread.
    QMetaObject::invokeMethod(context, [handle]() { handle.resume(); }, Qt::QueuedConnection);
}

}  // namespace

SocketBudget::Slot::Slot(Slot&& other) noexcept
    : _budget(std::exchange(other._budget, nullptr)), _id(std::exchange(other._id, 0)) {}

SocketBudget::Slot& SocketBudget::Slot::operator=(Slot&& other) noexcept {
    if (this != &other) {
        release();
        _budget = std::exchange(other._budget, nullptr);
        _id = std::exchange(other._id, 0);
    }
    return *this;
}

void SocketBudget::Slot::release() {
    // Both fields are zeroed afterwards, so releasing twice, or destroying after a release, gives
    // nothing back a second time.
    if (_budget != nullptr && _id != 0) _budget->giveBack(_id);
    _budget = nullptr;
    _id = 0;
}

SocketBudget::Acquire::Acquire(SocketBudget& budget, int count, std::shared_ptr<CancelSignal> cancel)
    : _budget(budget), _count(std::max(count, 1)), _cancel(std::move(cancel)) {}

// Runs when the co_await ends or when a suspended coroutine is destroyed. It takes the waiter off
// the queue and gives back any grant that await_resume never handed out, so those slots do not
// stay counted in _inUse.
SocketBudget::Acquire::~Acquire() {
    if (_cancel && _cancelId != 0) _cancel->removeHandler(_cancelId);
    std::lock_guard lock(_budget._mutex);
    if (_waiter && _waiter->queued) {
        std::erase(_budget._waiters, _waiter);
        _waiter->queued = false;
        _budget.grantWaiting();
    }
    if (_taken) return;
    // Given but never taken (the coroutine did not resume).
    const std::uint64_t given = _hold != 0 ? _hold : (_waiter ? _waiter->hold : 0);
    if (given != 0) _budget.release(given);
}

// Returns false, meaning continue without suspending, in three cases: when already cancelled, when
// this holder already holds slots, or when nobody waits and the slots fit. The empty-queue test
// keeps arrival order. Example: with capacity 10, inUse 9 and count 2, 11 > 10, so the request
// queues.
bool SocketBudget::Acquire::await_suspend(std::coroutine_handle<> handle) {
    if (_cancel && _cancel->isCancelled()) {
        _refusal = Refusal::cancelled;
        return false;
    }
    // The cancel signal's address identifies the request; with no signal the holder is null and
    // the second-grant check is skipped.
    const void* holder = _cancel.get();
    {
        std::lock_guard lock(_budget._mutex);
        _budget.ensureCapacity();
        // A request for more than the capacity is cut to the whole capacity, so it is granted once
        // everything is free instead of waiting for ever.
        _count = static_cast<int>(std::min<std::int64_t>(_count, _budget._capacity));
        if (holder != nullptr && _budget._holders.count(holder) != 0) {
            _refusal = Refusal::secondGrant;
            return false;
        }
        if (_budget._waiters.empty() && _budget._inUse + _count <= _budget._capacity) {
            _hold = _budget.hold(_count, std::this_thread::get_id(), holder);
            return false;
        }
        _context = std::make_unique<QObject>();
        _waiter = std::make_shared<Waiter>();
        _waiter->count = _count;
        _waiter->handle = handle;
        _waiter->context = _context.get();
        _waiter->owner = std::this_thread::get_id();
        _waiter->holder = holder;
        _waiter->queued = true;
        _budget._waiters.push_back(_waiter);
    }
    // A grant from another thread resumes us only from this thread's loop,
    // after this returns: the handlers are in place by then.
    if (_cancel) _cancelId = _cancel->onCancel([this]() { onCancel(); });
    // The timer belongs to _context and goes with it. Like the cancel handler, it acts only while
    // the waiter is still queued, so whichever of grant, cancel or deadline comes first decides
    // the outcome.
    QTimer::singleShot(waitTimeout(), _context.get(), [this]() { onDeadline(); });
    return true;
}

void SocketBudget::Acquire::onCancel() {
    _cancelId = 0;
    std::lock_guard lock(_budget._mutex);
    // Already granted: its resumption is on the way.
    if (!_waiter || !_waiter->queued) return;
    std::erase(_budget._waiters, _waiter);
    _waiter->queued = false;
    _waiter->refusal = Refusal::cancelled;
    _budget.grantWaiting();
    resumeFromLoop(_context.get(), _waiter->handle);
}

// Same as onCancel but refuses with timedOut; a waiter granted just before the timer fires keeps
// its grant.
void SocketBudget::Acquire::onDeadline() {
    std::lock_guard lock(_budget._mutex);
    if (!_waiter || !_waiter->queued) return;
    std::erase(_budget._waiters, _waiter);
    _waiter->queued = false;
    _waiter->refusal = Refusal::timedOut;
    _budget.grantWaiting();
    resumeFromLoop(_context.get(), _waiter->handle);
}

// _hold is set directly when slots were granted without waiting; otherwise it is copied from the
// waiter filled in by grantWaiting.
SocketBudget::Grant SocketBudget::Acquire::await_resume() {
    std::lock_guard lock(_budget._mutex);
    if (_hold == 0 && _waiter) {
        _hold = _waiter->hold;
        if (_hold == 0) _refusal = _waiter->refusal;
    }
    // Taken back meanwhile: its thread's end gave it back.
    if (_hold != 0 && _budget._holds.count(_hold) == 0) {
        _hold = 0;
        _refusal = Refusal::threadEnded;
    }
    // No slot and no recorded reason is reported as cancelled, so a refused Grant always carries a
    // refusal other than none.
    if (_hold == 0) return Grant{Slot(), _refusal == Refusal::none ? Refusal::cancelled : _refusal};
    // Tells the destructor that the Slot now owns the hold and must be the one to release it.
    _taken = true;
    return Grant{Slot(&_budget, _hold), Refusal::none};
}

std::uint64_t SocketBudget::openFilesLimit() {
    rlimit limit{};
    // An unreadable or unlimited soft limit counts as the largest uint64; ensureCapacity then caps
    // it at INT32_MAX.
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) {
        return std::numeric_limits<std::uint64_t>::max();
    }
    return limit.rlim_cur;
}

QString SocketBudget::limitText() { return QStringLiteral("the open-files limit (%1)").arg(openFilesLimit()); }

QString SocketBudget::limitReachedMessage(const QString& where) {
    return QStringLiteral("Cannot open a socket to %1: %2 is reached").arg(where, limitText());
}

// Only timedOut and secondGrant have texts of their own; every other refusal reads as a
// cancellation.
QString SocketBudget::refusalMessage(Refusal refusal, const QString& where) {
    switch (refusal) {
        case Refusal::timedOut:
            return QStringLiteral("No descriptor came free for a socket to %1 within %2 s: %3 leaves %4 for device "
                                  "sockets")
                .arg(where)
                .arg(waitTimeout().count() / 1000)
                .arg(limitText())
                .arg(capacity());
        case Refusal::secondGrant:
            return QStringLiteral("A request that holds a socket asked for another one, to %1: refused, as a "
                                  "holder never waits for a second grant")
                .arg(where);
        case Refusal::none:
        case Refusal::cancelled:
        case Refusal::threadEnded:
            break;
    }
    return QStringLiteral("Request cancelled");
}

std::chrono::milliseconds SocketBudget::waitTimeout() { return std::chrono::milliseconds(gWaitTimeoutMs.load()); }

void SocketBudget::setWaitTimeout(std::chrono::milliseconds timeout) { gWaitTimeoutMs.store(timeout.count()); }

SocketBudget& SocketBudget::instance() {
    // Never destroyed: worker threads may still give slots back while the process exits.
    static SocketBudget* const budget = new SocketBudget();
    return *budget;
}

SocketBudget::Acquire SocketBudget::acquire(int count, std::shared_ptr<CancelSignal> cancel) {
    return Acquire(*this, count, std::move(cancel));
}

std::int64_t SocketBudget::capacity() {
    std::lock_guard lock(_mutex);
    ensureCapacity();
    return _capacity;
}

std::int64_t SocketBudget::inUse() {
    std::lock_guard lock(_mutex);
    return _inUse;
}

std::size_t SocketBudget::waiting() {
    std::lock_guard lock(_mutex);
    return _waiters.size();
}

// Any value above 0 is kept as given; 0 or less stores -1 so that ensureCapacity recomputes it
// from the limit. A raised capacity can let waiters in at once.
void SocketBudget::setCapacity(std::int64_t capacity) {
    std::lock_guard lock(_mutex);
    _fixedCapacity = capacity > 0;
    _capacity = _fixedCapacity ? capacity : -1;
    ensureCapacity();
    grantWaiting();
}

void SocketBudget::reserveChanged() {
    std::lock_guard lock(_mutex);
    if (_fixedCapacity) return;
    _capacity = -1;
    ensureCapacity();
    grantWaiting();
}

// Holds are matched by the thread that took them, not by whoever holds the Slot. A Slot released
// later finds its id gone, and release does nothing.
void SocketBudget::releaseThread() {
    const std::thread::id owner = std::this_thread::get_id();
    std::lock_guard lock(_mutex);
    for (auto it = _holds.begin(); it != _holds.end();) {
        if (it->second.owner == owner) {
            // drop erases the entry, so the iterator is advanced before the call.
            drop(it++);
        } else {
            ++it;
        }
    }
    // Their coroutines never resume; should one, it gets no slot.
    std::erase_if(_waiters, [owner](const std::shared_ptr<Acquire::Waiter>& waiter) {
        if (waiter->owner != owner) return false;
        waiter->queued = false;
        waiter->refusal = Refusal::threadEnded;
        return true;
    });
    grantWaiting();
}

void SocketBudget::giveBack(std::uint64_t id) {
    std::lock_guard lock(_mutex);
    release(id);
}

void SocketBudget::release(std::uint64_t id) {
    const auto entry = _holds.find(id);
    if (entry == _holds.end()) return;  // taken back at its thread's end
    drop(entry);
    grantWaiting();
}

// Ids start at 1 and only grow, so 0 can mean "no hold" in Slot and Acquire.
std::uint64_t SocketBudget::hold(int count, std::thread::id owner, const void* holder) {
    const std::uint64_t id = ++_nextHold;
    _holds.emplace(id, Hold{count, owner, holder});
    _inUse += count;
    if (holder != nullptr) ++_holders[holder];
    return id;
}

// When a request's hold count reaches 0 its _holders entry is erased, which ends the secondGrant
// refusal for that request.
void SocketBudget::drop(std::unordered_map<std::uint64_t, Hold>::iterator entry) {
    _inUse -= entry->second.count;
    if (const void* holder = entry->second.holder) {
        const auto held = _holders.find(holder);
        if (held != _holders.end() && --held->second <= 0) _holders.erase(held);
    }
    _holds.erase(entry);
}

void SocketBudget::ensureCapacity() {
    if (_capacity >= 0) return;
    constexpr std::uint64_t most = static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max());
    const auto limit = static_cast<std::int64_t>(std::min(openFilesLimit(), most));
    // Example: a soft limit of 1024 with 24 reserved gives 1000; a reserve at or above the limit
    // still leaves 1.
    _capacity = std::max<std::int64_t>(limit - DescriptorReserve::instance().reserved(), 1);
}

// Grants strictly from the front: a head that does not fit stops the loop even when later, smaller
// waiters would fit. For example, with capacity 4, inUse 3 and a queue of [2, 1], nothing is
// granted.
void SocketBudget::grantWaiting() {
    while (!_waiters.empty()) {
        const std::shared_ptr<Acquire::Waiter> first = _waiters.front();
        // One that asked for more than a capacity lowered since gets all of it.
        first->count = static_cast<int>(std::min<std::int64_t>(first->count, _capacity));
        if (_inUse + first->count > _capacity) return;
        _waiters.pop_front();
        first->queued = false;
        // The hold is recorded under the waiter's owner thread, so releaseThread there reclaims it
        // even if the coroutine never resumes.
        first->hold = hold(first->count, first->owner, first->holder);
        resumeFromLoop(first->context, first->handle);
    }
}
