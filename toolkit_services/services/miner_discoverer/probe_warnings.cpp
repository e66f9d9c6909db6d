#include "toolkit_services/services/miner_discoverer/probe_warnings.h"

#include <QTimer>

#include <algorithm>
#include <optional>

#include "toolkit_services/services/logging_service/app_logger.h"

struct ProbeWarnings::Watch::Entry {
    QString ip;
    Clock::time_point started;
    bool finished = false;
};

ProbeWarnings::Watch& ProbeWarnings::Watch::operator=(Watch&& other) noexcept {
    if (this != &other) {
        finish();
        _owner = std::move(other._owner);
        _entry = std::move(other._entry);
    }
    return *this;
}

void ProbeWarnings::Watch::finish() {
    if (!_entry) return;
    auto entry = std::move(_entry);
    _entry.reset();
    if (entry->finished) return;
    entry->finished = true;
    if (auto owner = _owner.lock()) owner->finished(entry);
}

std::shared_ptr<ProbeWarnings> ProbeWarnings::create(std::vector<Stage> stages) {
    std::shared_ptr<ProbeWarnings> warnings(new ProbeWarnings(std::move(stages)));
    warnings->_self = warnings;
    return warnings;
}

ProbeWarnings::ProbeWarnings(std::vector<Stage> stages)
    : _stages(std::move(stages)), _queues(_stages.size()), _timer(std::make_unique<QTimer>()) {
    _timer->setSingleShot(true);
    QObject::connect(_timer.get(), &QTimer::timeout, _timer.get(), [this] { onTimer(); });
}

ProbeWarnings::~ProbeWarnings() = default;

ProbeWarnings::Watch ProbeWarnings::watch(const QString& ip) {
    auto entry = std::make_shared<Watch::Entry>(Watch::Entry{ip, Clock::now(), false});
    ++_active;
    if (_queues.empty()) return Watch(_self, std::move(entry));
    _queues.front().push_back(entry);
    if (!_timer->isActive()) arm();
    return Watch(_self, std::move(entry));
}

void ProbeWarnings::finished(const std::shared_ptr<Watch::Entry>&) {
    if (_active > 0) --_active;
    // Probes mostly end in the order they started, so this keeps the queues short.
    if (_active == 0) {
        for (auto& queue : _queues) queue.clear();
        _timer->stop();
        return;
    }
    dropFinishedFronts();
}

void ProbeWarnings::dropFinishedFronts() {
    for (auto& queue : _queues) {
        while (!queue.empty() && queue.front()->finished) queue.pop_front();
    }
}

void ProbeWarnings::onTimer() {
    try {
        const auto now = Clock::now();
        for (std::size_t stage = 0; stage < _stages.size(); ++stage) {
            auto& queue = _queues[stage];
            while (!queue.empty() && queue.front()->started + _stages[stage].delay <= now) {
                auto entry = std::move(queue.front());
                queue.pop_front();
                if (entry->finished) continue;
                AppLogger(LoggerNamesEnum::minerDiscoverer).w(_stages[stage].message, entry->ip);
                if (stage + 1 < _stages.size()) _queues[stage + 1].push_back(std::move(entry));
            }
        }
        dropFinishedFronts();
        arm();
    } catch (...) {
        // A timer slot must not throw; the next watch re-arms.
    }
}

void ProbeWarnings::arm() {
    std::optional<Clock::time_point> next;
    for (std::size_t stage = 0; stage < _stages.size(); ++stage) {
        const auto& queue = _queues[stage];
        if (queue.empty()) continue;
        const auto due = queue.front()->started + _stages[stage].delay;
        if (!next || due < *next) next = due;
    }
    if (!next) {
        _timer->stop();
        return;
    }
    const auto remaining = std::chrono::ceil<std::chrono::milliseconds>(*next - Clock::now());
    _timer->start(std::max<std::chrono::milliseconds>(remaining, std::chrono::milliseconds(0)));
}
