/*
 * A Qt event dispatcher for one worker thread, built on Linux epoll. Socket notifiers are kept per
 * descriptor with one slot per type (read, write, exception), and the union of the events they
 * want is mirrored in the epoll set. Timers are kept in a map by id and in a queue ordered by due
 * time. An eventfd lets other threads end a blocked wait. Each processEvents turn sends posted
 * events, waits in epoll_wait for at most the time left until the earliest timer, and then
 * delivers socket activations and fires the timers that are due.
 */
#include "toolkit_services/services/isolate_service/epoll_event_dispatcher.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimerEvent>

#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace {

// The most readiness entries taken per epoll_wait. EPOLLET is never set, so descriptors left over
// are reported again on the next turn.
constexpr int kMaxEvents = 512;

// The slot index of a notifier type, in the same order as kTypeEvents.
int typeIndex(QSocketNotifier::Type type) {
    switch (type) {
        case QSocketNotifier::Read: return 0;
        case QSocketNotifier::Write: return 1;
        case QSocketNotifier::Exception: return 2;
    }
    return 0;
}

constexpr std::uint32_t kTypeEvents[3] = {EPOLLIN, EPOLLOUT, EPOLLPRI};

}  // namespace

// errno is saved before eventfd can overwrite it. When epoll fails, no eventfd is made; when
// eventfd fails, the epoll set is closed and its errno is thrown. The wake descriptor is added for
// EPOLLIN, so a write to it ends a wait.
EpollEventDispatcher::EpollEventDispatcher() : _events(kMaxEvents) {
    _epoll = ::epoll_create1(EPOLL_CLOEXEC);
    const int epollError = errno;
    _wake = _epoll < 0 ? -1 : ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (_epoll < 0 || _wake < 0) {
        const int error = _epoll < 0 ? epollError : errno;
        if (_epoll >= 0) ::close(_epoll);
        throw std::system_error(error, std::generic_category(), "cannot create the worker's epoll set");
    }
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.fd = _wake;
    ::epoll_ctl(_epoll, EPOLL_CTL_ADD, _wake, &event);
}

EpollEventDispatcher::~EpollEventDispatcher() {
    ::close(_wake);
    ::close(_epoll);
}

// Negative descriptors are ignored. Every registration takes a fresh serial, so a notifier that
// replaces another in the same slot is never mistaken for an activation taken for the old one.
void EpollEventDispatcher::registerSocketNotifier(QSocketNotifier* notifier) {
    const int descriptor = static_cast<int>(notifier->socket());
    if (descriptor < 0) return;
    Socket& socket = _sockets[descriptor];
    const int index = typeIndex(notifier->type());
    socket.notifiers[index] = notifier;
    socket.serials[index] = ++_nextSerial;
    updateInterest(descriptor, socket);
}

// The slot is cleared only when it still holds this notifier. The descriptor's entry goes once no
// type is wanted.
void EpollEventDispatcher::unregisterSocketNotifier(QSocketNotifier* notifier) {
    const int descriptor = static_cast<int>(notifier->socket());
    const auto it = _sockets.find(descriptor);
    if (it == _sockets.end()) return;
    const int index = typeIndex(notifier->type());
    if (it->second.notifiers[index] != notifier) return;
    it->second.notifiers[index] = nullptr;
    it->second.serials[index] = 0;
    updateInterest(descriptor, it->second);
    if (it->second.events == 0) _sockets.erase(it);
}

// socket.events records what the epoll set holds for the descriptor, so epoll_ctl runs only when
// the union of wanted events changes. An ADD that finds the descriptor already present falls back
// to MOD.
void EpollEventDispatcher::updateInterest(int descriptor, Socket& socket) {
    std::uint32_t wanted = 0;
    for (int i = 0; i < 3; ++i) {
        if (socket.notifiers[i]) wanted |= kTypeEvents[i];
    }
    if (wanted == socket.events) return;
    epoll_event event{};
    event.events = wanted;
    event.data.fd = descriptor;
    if (wanted == 0) {
        // The socket may be closed already: it then left the set by itself.
        ::epoll_ctl(_epoll, EPOLL_CTL_DEL, descriptor, &event);
    } else if (socket.events == 0) {
        if (::epoll_ctl(_epoll, EPOLL_CTL_ADD, descriptor, &event) != 0 && errno == EEXIST) {
            ::epoll_ctl(_epoll, EPOLL_CTL_MOD, descriptor, &event);
        }
    } else if (::epoll_ctl(_epoll, EPOLL_CTL_MOD, descriptor, &event) != 0 && errno == ENOENT) {
        // A descriptor closed and reused without being unregistered.
        ::epoll_ctl(_epoll, EPOLL_CTL_ADD, descriptor, &event);
    }
    socket.events = wanted;
}

// Registering an id that is already known replaces that timer. A negative interval counts as 0.
// The timer keeps its queue position, so it can be removed without a search.
void EpollEventDispatcher::registerTimer(int timerId, qint64 interval, Qt::TimerType timerType, QObject* object) {
    unregisterTimer(timerId);
    Timer timer;
    timer.interval = std::max<qint64>(interval, 0);
    timer.type = timerType;
    timer.object = object;
    timer.queued = _timerQueue.emplace(Clock::now() + std::chrono::milliseconds(timer.interval), timerId);
    _timers.emplace(timerId, timer);
}

bool EpollEventDispatcher::unregisterTimer(int timerId) {
    const auto it = _timers.find(timerId);
    if (it == _timers.end()) return false;
    _timerQueue.erase(it->second.queued);
    _timers.erase(it);
    return true;
}

bool EpollEventDispatcher::unregisterTimers(QObject* object) {
    bool any = false;
    for (auto it = _timers.begin(); it != _timers.end();) {
        if (it->second.object == object) {
            _timerQueue.erase(it->second.queued);
            it = _timers.erase(it);
            any = true;
        } else {
            ++it;
        }
    }
    return any;
}

QList<QAbstractEventDispatcher::TimerInfo> EpollEventDispatcher::registeredTimers(QObject* object) const {
    QList<TimerInfo> out;
    for (const auto& [id, timer] : _timers) {
        if (timer.object == object) out.append(TimerInfo(id, static_cast<int>(timer.interval), timer.type));
    }
    return out;
}

// Milliseconds until the timer is due: 0 when overdue, -1 for an unknown id.
int EpollEventDispatcher::remainingTime(int timerId) {
    const auto it = _timers.find(timerId);
    if (it == _timers.end()) return -1;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(it->second.queued->first - Clock::now());
    return static_cast<int>(std::max<qint64>(left.count(), 0));
}

// Callable from any thread. The atomic flag makes repeated calls before the loop drains write to
// the eventfd once.
void EpollEventDispatcher::wakeUp() {
    if (_wakePending.exchange(true)) return;  // one write until the loop has seen it
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto written = ::write(_wake, &one, sizeof one);
}

void EpollEventDispatcher::interrupt() {
    _interrupted.store(true);
    wakeUp();
}

void EpollEventDispatcher::drainWakeUps() {
    // Read, then clear: a wake-up after the clear writes again; one between
    // the read and the clear is covered by the posted events that the next
    // turn sends before it waits.
    std::uint64_t count = 0;
    [[maybe_unused]] const auto read = ::read(_wake, &count, sizeof count);
    _wakePending.store(false);
}

// Returns 0 for a non-blocking turn and -1 (wait forever) with no timers. Otherwise the time to
// the earliest timer is rounded up, so 2.3 ms left waits 3 ms and the wait never ends just before
// the timer is due; it is capped at one day.
int EpollEventDispatcher::waitTimeout(bool mayWait) const {
    if (!mayWait) return 0;
    if (_timerQueue.empty()) return -1;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(_timerQueue.begin()->first - Clock::now());
    return static_cast<int>(std::clamp<qint64>(left.count(), 0, 24LL * 3600 * 1000));
}

bool EpollEventDispatcher::deliverSocketEvents(int ready) {
    // Activations are taken first, then delivered while their notifier is
    // still the registered one (an earlier delivery may drop or replace it).
    struct Activation {
        int descriptor;
        int index;
        std::uint64_t serial;
    };
    std::vector<Activation> activations;
    activations.reserve(static_cast<std::size_t>(ready));
    for (int i = 0; i < ready; ++i) {
        const int descriptor = _events[static_cast<std::size_t>(i)].data.fd;
        if (descriptor == _wake) {
            drainWakeUps();
            continue;
        }
        const std::uint32_t happened = _events[static_cast<std::size_t>(i)].events;
        const auto it = _sockets.find(descriptor);
        if (it == _sockets.end()) continue;
        // An error or hang-up fires both the read and the write notifier, so the owner meets the
        // failure on its next read or write.
        const bool broken = happened & (EPOLLERR | EPOLLHUP);
        const bool fires[3] = {(happened & (EPOLLIN | EPOLLRDHUP)) || broken, (happened & EPOLLOUT) || broken,
                               static_cast<bool>(happened & EPOLLPRI)};
        for (int index = 0; index < 3; ++index) {
            if (fires[index] && it->second.notifiers[index]) {
                activations.push_back({descriptor, index, it->second.serials[index]});
            }
        }
    }
    bool delivered = false;
    for (const auto& activation : activations) {
        const auto it = _sockets.find(activation.descriptor);
        // Skipped when an earlier delivery in this turn removed or replaced the notifier.
        if (it == _sockets.end() || it->second.serials[activation.index] != activation.serial) continue;
        QSocketNotifier* notifier = it->second.notifiers[activation.index];
        QEvent event(QEvent::SockAct);
        QCoreApplication::sendEvent(notifier, &event);
        delivered = true;
    }
    return delivered;
}

// Due ids are collected before any event is sent, because timer handlers may change the queue.
bool EpollEventDispatcher::fireTimers() {
    const auto now = Clock::now();
    std::vector<int> due;
    for (auto it = _timerQueue.begin(); it != _timerQueue.end() && it->first <= now; ++it) due.push_back(it->second);
    bool fired = false;
    for (const int id : due) {
        const auto it = _timers.find(id);
        if (it == _timers.end()) continue;  // unregistered by an earlier one
        Timer& timer = it->second;
        // Planned again before it fires: a timer event may stop or restart it.
        auto next = timer.queued->first + std::chrono::milliseconds(timer.interval);
        if (next <= now) next = now + std::chrono::milliseconds(timer.interval);
        _timerQueue.erase(timer.queued);
        timer.queued = _timerQueue.emplace(next, id);
        QTimerEvent event(id);
        QCoreApplication::sendEvent(timer.object, &event);
        fired = true;
    }
    return fired;
}

bool EpollEventDispatcher::processEvents(QEventLoop::ProcessEventsFlags flags) {
    // Cleared at the start of each turn, so an interrupt only cuts short the turn it arrives in.
    _interrupted.store(false);
    emit awake();
    // Posted events go out before the wait, so work posted earlier does not sit behind a blocking
    // epoll_wait.
    QCoreApplication::sendPostedEvents();

    const bool mayWait = (flags & QEventLoop::WaitForMoreEvents) && !_interrupted.load();
    if (mayWait) emit aboutToBlock();
    int ready = ::epoll_wait(_epoll, _events.data(), kMaxEvents, waitTimeout(mayWait));
    if (ready < 0) ready = 0;  // EINTR
    if (mayWait) emit awake();
    // When interrupted during the wait, the turn returns without delivering what became ready or
    // firing timers.
    if (_interrupted.load()) return false;

    bool handled = false;
    if (!(flags & QEventLoop::ExcludeSocketNotifiers)) {
        handled = deliverSocketEvents(ready) || handled;
    } else {
        // With socket notifiers excluded, only the wake-up is drained, so the eventfd does not
        // keep ending every wait.
        for (int i = 0; i < ready; ++i) {
            if (_events[static_cast<std::size_t>(i)].data.fd == _wake) drainWakeUps();
        }
    }
    // Timers are checked on every turn, even when epoll returned no events.
    if (!(flags & QEventLoop::X11ExcludeTimers)) handled = fireTimers() || handled;
    return handled;
}
