#include "toolkit_services/services/miner_discoverer/probe_deadlines.h"

#include <QTimer>

#include <algorithm>

ProbeDeadlines& ProbeDeadlines::forThisThread() {
    thread_local ProbeDeadlines deadlines;
    return deadlines;
}

ProbeDeadlines::ProbeDeadlines() : _timer(std::make_unique<QTimer>()) {
    _timer->setSingleShot(true);
    QObject::connect(_timer.get(), &QTimer::timeout, _timer.get(), [this] { onTimer(); });
}

ProbeDeadlines::~ProbeDeadlines() = default;

ProbeDeadlines::Entry ProbeDeadlines::add(Clock::time_point deadline, std::function<void()> expired) {
    const bool earliest = _entries.empty() || deadline < _entries.begin()->first;
    const Entry entry = _entries.emplace(deadline, std::move(expired));
    if (earliest) arm();
    return entry;
}

void ProbeDeadlines::cancel(Entry entry) {
    // The timer may fire for an entry that is gone; it then re-arms.
    _entries.erase(entry);
    if (_entries.empty()) _timer->stop();
}

void ProbeDeadlines::onTimer() {
    const auto now = Clock::now();
    // One at a time: an expiry may add or cancel entries.
    while (!_entries.empty() && _entries.begin()->first <= now) {
        auto expired = std::move(_entries.begin()->second);
        _entries.erase(_entries.begin());
        if (expired) expired();
    }
    arm();
}

void ProbeDeadlines::arm() {
    if (_entries.empty()) {
        _timer->stop();
        return;
    }
    const auto remaining = std::chrono::ceil<std::chrono::milliseconds>(_entries.begin()->first - Clock::now());
    _timer->start(std::max(remaining, std::chrono::milliseconds(0)));
}
