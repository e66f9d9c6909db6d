#include "toolkit_services/services/miner_discoverer/probe_reactor.h"

#include <QSocketNotifier>

#include <sys/epoll.h>
#include <unistd.h>

#include <cerrno>

namespace {

constexpr int kEventsPerWait = 256;

}  // namespace

ProbeReactor* ProbeReactor::forThisThread() {
    thread_local std::unique_ptr<ProbeReactor> reactor;
    if (!reactor) {
        // Tried again on the next use when no descriptor was free.
        const int epoll = ::epoll_create1(EPOLL_CLOEXEC);
        if (epoll >= 0) reactor.reset(new ProbeReactor(epoll));
    }
    return reactor.get();
}

ProbeReactor::ProbeReactor(int epoll)
    : _epoll(epoll), _notifier(std::make_unique<QSocketNotifier>(epoll, QSocketNotifier::Read)) {
    QObject::connect(_notifier.get(), &QSocketNotifier::activated, _notifier.get(), [this] { dispatch(); });
}

ProbeReactor::~ProbeReactor() {
    _notifier.reset();
    ::close(_epoll);
}

bool ProbeReactor::watchOnce(int descriptor, Interest interest, std::function<void()> ready, std::uint64_t& token) {
    epoll_event event{};
    event.events = EPOLLONESHOT | (interest == readable ? EPOLLIN | EPOLLRDHUP : EPOLLOUT);
    event.data.u64 = ++_nextToken;
    const bool known = _added.count(descriptor) != 0;
    if (::epoll_ctl(_epoll, known ? EPOLL_CTL_MOD : EPOLL_CTL_ADD, descriptor, &event) != 0) {
        // A number left over from a socket closed unforgotten: add it anew.
        if (!known || errno != ENOENT || ::epoll_ctl(_epoll, EPOLL_CTL_ADD, descriptor, &event) != 0) return false;
    }
    if (!known) _added.insert(descriptor);
    token = event.data.u64;
    _watches.emplace(token, std::move(ready));
    return true;
}

void ProbeReactor::cancel(std::uint64_t token) { _watches.erase(token); }

void ProbeReactor::forget(int descriptor) {
    // Closing the socket takes it out of the set.
    _added.erase(descriptor);
}

void ProbeReactor::dispatch() {
    epoll_event events[kEventsPerWait];
    for (;;) {
        const int count = ::epoll_wait(_epoll, events, kEventsPerWait, 0);
        if (count <= 0) return;
        for (int i = 0; i < count; ++i) {
            // A watch cancelled or fired meanwhile (its socket may be closed
            // and its number reused) has no entry any more.
            const std::uint64_t token = events[i].data.u64;  // packed: read by value
            const auto it = _watches.find(token);
            if (it == _watches.end()) continue;
            auto ready = std::move(it->second);
            _watches.erase(it);
            ready();
        }
        if (count < kEventsPerWait) return;
    }
}
