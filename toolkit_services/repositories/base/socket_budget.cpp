#include "toolkit_services/repositories/base/socket_budget.h"

#include <QMetaObject>

#include <sys/resource.h>

#include <algorithm>
#include <limits>
#include <utility>
#include <vector>

struct SocketBudget::Acquire::Waiter {
    int count = 0;
    std::coroutine_handle<> handle;
    QObject* context = nullptr;
    bool queued = false;
    bool granted = false;
};

namespace {

// Resumes the waiter from its own thread's event loop.
void resumeFromLoop(QObject* context, std::coroutine_handle<> handle) {
    QMetaObject::invokeMethod(context, [handle]() { handle.resume(); }, Qt::QueuedConnection);
}

}  // namespace

SocketBudget::Slot::Slot(Slot&& other) noexcept
    : _budget(std::exchange(other._budget, nullptr)), _count(std::exchange(other._count, 0)) {}

SocketBudget::Slot& SocketBudget::Slot::operator=(Slot&& other) noexcept {
    if (this != &other) {
        release();
        _budget = std::exchange(other._budget, nullptr);
        _count = std::exchange(other._count, 0);
    }
    return *this;
}

void SocketBudget::Slot::release() {
    if (_budget != nullptr && _count > 0) _budget->release(_count);
    _budget = nullptr;
    _count = 0;
}

SocketBudget::Acquire::Acquire(SocketBudget& budget, int count, std::shared_ptr<CancelSignal> cancel)
    : _budget(budget), _count(std::max(count, 1)), _cancel(std::move(cancel)) {}

SocketBudget::Acquire::~Acquire() {
    if (_cancel && _cancelId != 0) _cancel->removeHandler(_cancelId);
    std::lock_guard lock(_budget._mutex);
    if (_waiter && _waiter->queued) {
        std::erase(_budget._waiters, _waiter);
        _waiter->queued = false;
        _budget.grantWaiting();
    }
    if (!_taken && (_granted || (_waiter && _waiter->granted))) {
        // Given but never taken (the coroutine did not resume).
        _budget._inUse -= _waiter ? _waiter->count : _count;
        _budget.grantWaiting();
    }
}

bool SocketBudget::Acquire::await_suspend(std::coroutine_handle<> handle) {
    if (_cancel && _cancel->isCancelled()) return false;
    {
        std::lock_guard lock(_budget._mutex);
        _budget.ensureCapacity();
        _count = static_cast<int>(std::min<std::int64_t>(_count, _budget._capacity));
        if (_budget._waiters.empty() && _budget._inUse + _count <= _budget._capacity) {
            _budget._inUse += _count;
            _granted = true;
            return false;
        }
        _context = std::make_unique<QObject>();
        _waiter = std::make_shared<Waiter>();
        _waiter->count = _count;
        _waiter->handle = handle;
        _waiter->context = _context.get();
        _waiter->queued = true;
        _budget._waiters.push_back(_waiter);
    }
    // A grant from another thread resumes us only from this thread's loop,
    // after this returns: the handler is in place by then.
    if (_cancel) _cancelId = _cancel->onCancel([this]() { onCancel(); });
    return true;
}

void SocketBudget::Acquire::onCancel() {
    _cancelId = 0;
    std::lock_guard lock(_budget._mutex);
    // Already granted: its resumption is on the way.
    if (!_waiter || !_waiter->queued) return;
    std::erase(_budget._waiters, _waiter);
    _waiter->queued = false;
    _budget.grantWaiting();
    resumeFromLoop(_context.get(), _waiter->handle);
}

SocketBudget::Slot SocketBudget::Acquire::await_resume() {
    std::lock_guard lock(_budget._mutex);
    if (!_granted && !(_waiter && _waiter->granted)) return Slot();
    _taken = true;
    return Slot(&_budget, _waiter ? _waiter->count : _count);
}

std::uint64_t SocketBudget::openFilesLimit() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) {
        return std::numeric_limits<std::uint64_t>::max();
    }
    return limit.rlim_cur;
}

QString SocketBudget::limitReachedMessage(const QString& where) {
    return QStringLiteral("Cannot open a socket to %1: the open-files limit (%2) is reached")
        .arg(where)
        .arg(openFilesLimit());
}

std::int64_t SocketBudget::capacityFor(std::uint64_t openFilesLimit) {
    constexpr std::uint64_t most = static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max());
    const std::uint64_t limit = std::min(openFilesLimit, most);
    const std::uint64_t reserve = std::clamp<std::uint64_t>(limit / 8, 32, 1024);
    return limit > reserve ? static_cast<std::int64_t>(limit - reserve) : 1;
}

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

void SocketBudget::setCapacity(std::int64_t capacity) {
    std::lock_guard lock(_mutex);
    _fixedCapacity = capacity > 0;
    _capacity = _fixedCapacity ? capacity : -1;
    ensureCapacity();
    grantWaiting();
}

void SocketBudget::release(int count) {
    std::lock_guard lock(_mutex);
    _inUse -= count;
    grantWaiting();
}

void SocketBudget::ensureCapacity() {
    if (_capacity < 0) _capacity = capacityFor(openFilesLimit());
}

void SocketBudget::grantWaiting() {
    while (!_waiters.empty()) {
        const std::shared_ptr<Acquire::Waiter> first = _waiters.front();
        // One that asked for more than a capacity lowered since gets all of it.
        first->count = static_cast<int>(std::min<std::int64_t>(first->count, _capacity));
        if (_inUse + first->count > _capacity) return;
        _waiters.pop_front();
        first->queued = false;
        first->granted = true;
        _inUse += first->count;
        resumeFromLoop(first->context, first->handle);
    }
}
