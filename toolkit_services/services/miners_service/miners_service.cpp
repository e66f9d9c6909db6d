/*
 * Implements the process-wide miners service: a singleton that keeps a MinersStorage of known
 * miners, runs discoveries through the task service and drives the refresh cycle with single-shot
 * timers. setNetworkRanges validates and stores the ranges, then detaches a clean discoverMiners.
 * discoverMiners stops the cycle, awaits the task service, and then either stores the result and
 * restarts the cycle, or disposes what it built when a newer clean discovery has bumped
 * _discoveryGeneration. startCycle queues tick 1 on the event loop; each tick refreshes or
 * rediscovers, then planTick schedules the next tick unless _cycleEpoch changed meanwhile.
 * Operations on IP lists go through minersFor and ignoringAbort.
 */
#include "toolkit_services/services/miners_service/miners_service.h"

#include <QHash>
#include <QScopeGuard>
#include <QSet>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <utility>

#include "toolkit_services/exceptions/task_abort_exception.h"
#include "toolkit_services/exceptions/validation_exception.h"
#include "toolkit_services/models/miners/base/miner.h"
#include "toolkit_services/models/settings/app_settings.h"
#include "toolkit_services/services/miners_task_service/miners_task_service.h"
#include "toolkit_services/services/settings_service/settings_service.h"
#include "toolkit_services/util/detach.h"

namespace {

// A function-local static, so initialize, instance and resetForTesting all share this one
// reference.
std::shared_ptr<MinersService>& currentInstance() {
    static std::shared_ptr<MinersService> instance;
    return instance;
}

using Clock = std::chrono::steady_clock;

}  // namespace

// Stopping first keeps a pending timeout from firing. deleteLater defers the deletion to the event
// loop, so a timer can be released from inside the lambda its own timeout is running.
void MinersService::LaterDeleter::operator()(QTimer* timer) const {
    timer->stop();
    timer->deleteLater();
}

// An existing instance is returned unchanged and the new callback is dropped. If either service is
// missing it throws and nothing is stored.
std::shared_ptr<MinersService> MinersService::initialize(MinersUpdated callback) {
    auto& current = currentInstance();
    if (current) return current;
    auto* settingsService = SettingsService::instance();
    auto taskService = MinersTaskService::instance();
    if (!settingsService) throw AppException(QStringLiteral("Settings service is not initialized"));
    if (!taskService) throw AppException(QStringLiteral("Task service is not initialized"));
    current = std::make_shared<MinersService>(std::move(callback), settingsService, std::move(taskService));
    return current;
}

std::shared_ptr<MinersService> MinersService::instance() { return currentInstance(); }

void MinersService::resetForTesting() {
    auto& current = currentInstance();
    if (current) current->dispose();
    current.reset();
}

MinersService::MinersService(MinersUpdated callback, SettingsService* settingsService,
                             std::shared_ptr<MinersTaskService> taskService)
    : _onMinersUpdated(std::move(callback)), _settingsService(settingsService), _taskService(std::move(taskService)) {
    if (_settingsService) {
        // The current value that a first listener receives at once is not a change.
        _settingsSubscription = _settingsService->settings().listen([this](const AppSettings& settings) {
            if (_listening) onSettings(settings);
        });
        _listening = true;
    }
}

MinersService::~MinersService() { _settingsSubscription.cancel(); }

void MinersService::notify() {
    // Passes the whole current map; nothing happens when no callback was given.
    if (_onMinersUpdated) _onMinersUpdated(_storage.miners());
}

void MinersService::reportAbort() {
    std::fputs("Task aborted. Ignoring\n", stdout);
    std::fflush(stdout);
}

// Consumes the task. Only TaskAbortException is turned into false; any other exception propagates
// through the co_await to the caller.
QCoro::Task<bool> MinersService::ignoringAbort(QCoro::Task<void> operation) {
    try {
        co_await std::move(operation);
    } catch (const TaskAbortException&) {
        reportAbort();
        co_return false;
    }
    co_return true;
}

void MinersService::setNetworkRanges(std::vector<NetworkRange> ranges, bool runAutoUpdate) {
    // An empty list when nothing was accepted before is a no-op, and no discovery starts.
    if (ranges.empty() && _networkRanges.empty()) return;
    // Validation runs before anything changes. Only selected ranges are expanded, and the first
    // time the running sum passes the limit it throws. For example, two selected ranges of 600,000
    // addresses reach 1,200,000 > 1,048,576, which leaves _networkRanges and _rangesSelection as
    // they were.
    std::int64_t total = 0;
    for (const auto& range : ranges) {
        if (!range.isSelected()) continue;
        total += range.ipAddresses().size();  // throws for a range that cannot be expanded
        if (total > maxDiscoveryAddresses) {
            throw ValidationException(
                QStringLiteral("The selected ranges hold more than %1 addresses").arg(maxDiscoveryAddresses));
        }
    }
    _networkRanges = std::move(ranges);
    // Rebuilt from scratch with one entry per query; a repeated query keeps its first position and
    // takes the last range's flag.
    _rangesSelection = RangesSelection();
    for (const auto& range : _networkRanges) _rangesSelection.insert_or_assign(range.query(), range.isSelected());
    // The discovery is not awaited here: detach takes its task, so this returns while the
    // discovery goes on.
    detach(discoverMiners(true, runAutoUpdate), QStringLiteral("Discovery of the network ranges"));
}

tsl::ordered_map<QString, NetworkRange> MinersService::selectedAddresses() const {
    // Sorts a copy. stable_sort keeps equal ranges in list order, so the range an overlapping
    // address ends up with does not depend on sort internals.
    std::vector<NetworkRange> sorted = _networkRanges;
    std::stable_sort(sorted.begin(), sorted.end());
    tsl::ordered_map<QString, NetworkRange> addresses;
    for (const auto& range : sorted) {
        if (!range.isSelected()) continue;
        const auto sequence = range.ipAddresses();
        // Reserves for the worst case, where no address overlaps an earlier range.
        addresses.reserve(addresses.size() + static_cast<std::size_t>(sequence.size()));
        // An address in several ranges keeps its first place and takes the last range.
        for (const QString& ip : sequence) addresses.insert_or_assign(ip, range);
    }
    return addresses;
}

QCoro::Task<void> MinersService::discoverMiners(bool cleanCache, bool runAutoUpdate) {
    // The strong reference keeps the service alive across suspensions, even if resetForTesting
    // drops the singleton meanwhile.
    auto self = shared_from_this();
    // Only a clean discovery (a hand-over, the re-scan) overtakes the ones
    // running: a rediscovery goes over the same ranges as they do.
    const std::uint64_t generation = cleanCache ? ++_discoveryGeneration : _discoveryGeneration;
    // Built before anything is forgotten: a range that fails to expand loses nothing.
    auto addresses = selectedAddresses();
    // The old miners are disposed and the empty map is announced at once, before the task service
    // is awaited.
    if (cleanCache) {
        _storage.clear();
        notify();
    }
    // Cancels any planned tick and changes _cycleEpoch, so a tick already running plans no
    // successor.
    stopCycle();
    if (cleanCache) _discoveringAfresh = true;
    // While this count is above zero, onSettings leaves the cycle alone.
    if (runAutoUpdate) ++_cycleRestarts;
    // The guard runs on every exit (abort, failure, overtaking). It clears _discoveringAfresh only
    // if no newer clean discovery has started, since that newer one now owns the flag.
    auto ended = qScopeGuard([this, cleanCache, runAutoUpdate, generation] {
        if (runAutoUpdate) --_cycleRestarts;
        if (cleanCache && generation == _discoveryGeneration) _discoveringAfresh = false;
    });

    std::vector<QString> ips;
    ips.reserve(addresses.size());
    for (const auto& [ip, range] : addresses) ips.push_back(ip);
    // A snapshot taken before the await. Afterwards it tells miners reused from storage apart from
    // ones this discovery built.
    const MinersMap known = _storage.miners();
    const int priority = cleanCache ? 10 : 0;

    std::vector<std::shared_ptr<Miner>> found;
    std::exception_ptr failure;
    try {
        found = co_await _taskService->discoverMiners(std::move(ips), known, std::move(addresses), priority);
    } catch (const TaskAbortException&) {
        reportAbort();
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    // The exception is held so that the cycle can be restarted before the error reaches the
    // awaiting caller.
    if (failure) {
        // Stores nothing, but the cycle it stopped runs on (unless a newer
        // discovery owns it).
        if (runAutoUpdate && generation == _discoveryGeneration && !_disposed) startCycle();
        std::rethrow_exception(failure);
    }
    // _disposed covers a dispose during the await; storing after it would refill a storage that
    // dispose emptied.
    if (generation != _discoveryGeneration || _disposed) {
        // Overtaken: a newer discovery stores. The miners this one built are released.
        for (const auto& miner : found) {
            const auto before = known.find(miner->ip());
            // Objects that are the very ones in the snapshot still belong to the storage, so only
            // newly built miners are disposed.
            if (before == known.end() || before->second != miner) miner->dispose();
        }
        co_return;
    }

    // Cleared again because a rediscovery sharing this generation may have stored miners during
    // the await.
    if (cleanCache) _storage.clear();
    // A known miner handed back because it did not answer comes back only
    // while it is still stored: one the cycle dropped meanwhile stays out.
    std::erase_if(found, [this, &known](const std::shared_ptr<Miner>& miner) {
        const auto before = known.find(miner->ip());
        return before != known.end() && before->second == miner && _storage.find(miner->ip()) != miner;
    });
    _storage.addMiners(found);
    notify();
    if (runAutoUpdate) startCycle();
}

QCoro::Task<void> MinersService::updateSettings(bool quiet) {
    auto self = shared_from_this();
    // quiet selects the quick read. After an abort the callback is skipped.
    if (!co_await ignoringAbort(_taskService->updateSummary(_storage.miners(), quiet))) co_return;
    notify();
}

QCoro::Task<void> MinersService::unlockMiners(std::optional<QString> apiKey, std::optional<QString> password,
                                              bool skipUnlocked) {
    auto self = shared_from_this();
    if (!co_await ignoringAbort(
            _taskService->unlock(_storage.miners(), std::move(apiKey), std::move(password), false, skipUnlocked))) {
        co_return;
    }
    notify();
}

MinersMap MinersService::minersFor(const std::vector<QString>& ips) const {
    // An empty list gives a copy of the whole map.
    if (ips.empty()) return _storage.miners();
    // The set makes filtering linear in the storage size. The result follows storage order rather
    // than list order; unknown addresses are skipped and duplicates count once.
    QSet<QString> wanted;
    wanted.reserve(static_cast<qsizetype>(ips.size()));
    for (const auto& ip : ips) wanted.insert(ip);
    MinersMap out;
    for (const auto& [ip, miner] : _storage.miners()) {
        if (wanted.contains(ip)) out.insert({ip, miner});
    }
    return out;
}

QCoro::Task<void> MinersService::reboot(std::vector<QString> ips) {
    auto self = shared_from_this();
    // The result of ignoringAbort is unused: these operations make no callback either way.
    co_await ignoringAbort(_taskService->reboot(minersFor(ips)));
}

QCoro::Task<void> MinersService::restart(std::vector<QString> ips) {
    auto self = shared_from_this();
    co_await ignoringAbort(_taskService->restart(minersFor(ips)));
}

QCoro::Task<void> MinersService::start(std::vector<QString> ips) {
    auto self = shared_from_this();
    co_await ignoringAbort(_taskService->start(minersFor(ips)));
}

QCoro::Task<void> MinersService::stop(std::vector<QString> ips) {
    auto self = shared_from_this();
    co_await ignoringAbort(_taskService->stop(minersFor(ips)));
}

QCoro::Task<void> MinersService::removeFirmware(std::vector<QString> ips) {
    auto self = shared_from_this();
    co_await ignoringAbort(_taskService->removeFirmware(minersFor(ips)));
}

QCoro::Task<void> MinersService::resetAutotuneProfiles(std::vector<QString> ips) {
    auto self = shared_from_this();
    co_await ignoringAbort(_taskService->resetAutotuneProfiles(minersFor(ips)));
}

QCoro::Task<void> MinersService::toggleFindMiner(std::vector<QString> ips, bool on) {
    auto self = shared_from_this();
    co_await ignoringAbort(_taskService->toggleFindMiner(minersFor(ips), on));
}

QCoro::Task<void> MinersService::changePools(std::vector<QString> ips, std::vector<std::optional<PoolChange>> changes) {
    auto self = shared_from_this();
    co_await ignoringAbort(_taskService->changePools(minersFor(ips), std::move(changes)));
}

QCoro::Task<void> MinersService::addApiKey(QString key, QString description, std::vector<QString> ips) {
    auto self = shared_from_this();
    co_await ignoringAbort(_taskService->addApiKey(minersFor(ips), std::move(key), std::move(description)));
}

QCoro::Task<void> MinersService::removeApiKey(QString key, std::vector<QString> ips) {
    auto self = shared_from_this();
    co_await ignoringAbort(_taskService->removeApiKey(minersFor(ips), std::move(key)));
}

QCoro::Task<void> MinersService::changePassword(QString currentPassword, std::vector<QString> ips,
                                                QString newPassword) {
    auto self = shared_from_this();
    co_await ignoringAbort(
        _taskService->changePassword(minersFor(ips), std::move(currentPassword), std::move(newPassword)));
}

QCoro::Task<void> MinersService::cloneSettings(std::vector<QString> ips, nlohmann::ordered_json settings) {
    auto self = shared_from_this();
    co_await ignoringAbort(_taskService->cloneSettings(minersFor(ips), std::move(settings)));
}

QCoro::Task<void> MinersService::updateFirmware(QString firmwareFilePath, std::vector<QString> ips,
                                                std::optional<int> parallelLimit) {
    auto self = shared_from_this();
    co_await ignoringAbort(_taskService->updateFirmware(minersFor(ips), std::move(firmwareFilePath), parallelLimit));
}

void MinersService::onSettings(const AppSettings& settings) {
    // A running discovery starts the cycle itself when it completes.
    if (_disposed || isCyclePlanned() || _cycleRestarts > 0) return;
    // A zero or negative refresh duration leaves the cycle off; tick stops a running cycle in the
    // same case.
    if (settings.minersService.statisticsRefreshDuration() <= std::chrono::milliseconds(0)) return;
    startCycle();
}

void MinersService::startCycle() {
    // Tick 1 runs at once, from the event loop. Starts requested before it
    // runs make one start.
    if (_pendingStart) return;
    // Drops any planned tick and changes _cycleEpoch, so a tick still running from the previous
    // cycle plans nothing.
    _updateTimer.reset();
    _cycleActive = true;
    ++_cycleEpoch;
    std::unique_ptr<QTimer, LaterDeleter> timer(new QTimer());
    timer->setSingleShot(true);
    // Captured weakly: if the service is gone before the event loop fires the timer, the timeout
    // does nothing.
    std::weak_ptr<MinersService> weak = weak_from_this();
    QObject::connect(timer.get(), &QTimer::timeout, timer.get(), [weak] {
        auto self = weak.lock();
        if (!self) return;
        self->_pendingStart.reset();
        detach(tick(self, 1), QStringLiteral("Refresh of the known miners"));
    });
    // A 0 ms single shot fires on a later pass of the event loop, never inside this call.
    timer->start(0);
    _pendingStart = std::move(timer);
}

void MinersService::stopCycle() {
    _pendingStart.reset();
    _updateTimer.reset();
    _cycleActive = false;
    ++_cycleEpoch;
}

void MinersService::planTick(int count, std::chrono::milliseconds delay) {
    std::unique_ptr<QTimer, LaterDeleter> timer(new QTimer());
    timer->setSingleShot(true);
    std::weak_ptr<MinersService> weak = weak_from_this();
    // count is captured by value, so each planned timer carries its own tick number.
    QObject::connect(timer.get(), &QTimer::timeout, timer.get(), [weak, count] {
        if (auto self = weak.lock()) detach(tick(self, count), QStringLiteral("Refresh of the known miners"));
    });
    // A negative delay, from a tick that outlasted the period, is clamped to 0, so the next tick
    // runs at once from the event loop.
    timer->start(std::max(delay, std::chrono::milliseconds(0)));
    _updateTimer = std::move(timer);  // the earlier plan is cancelled
    _cycleActive = true;
}

QCoro::Task<void> MinersService::tick(std::shared_ptr<MinersService> self, int count) {
    if (self->_disposed) co_return;
    // Settings are read again at every tick, so a changed period or iteration count applies from
    // the next tick on.
    const MinersServiceSettings settings = self->_settingsService->currentSettings().minersService;
    const auto period = settings.statisticsRefreshDuration();
    if (period <= std::chrono::milliseconds(0)) {
        self->stopCycle();
        co_return;
    }
    const std::int64_t iterations = settings.rediscoveryIterations;
    const auto started = Clock::now();
    // Tick 1 (the start of the cycle, also after a rediscovery) always
    // refreshes: with one iteration, rediscoveries would follow each other at once.
    const bool rediscover = iterations > 0 && count > 1 && count % iterations == 0;
    int next = rediscover ? 1 : count;
    next = iterations > 0 ? next + 1 : 1;

    // Dropped before the operation starts, so that neither the refresh nor
    // a rediscovery's known miners hold them.
    self->_storage.removeIf([iterations](const Miner& miner) { return miner.failedUpdates > iterations; });

    std::uint64_t epoch = self->_cycleEpoch;
    std::exception_ptr failure;
    try {
        if (rediscover) {
            // Stops the cycle before it first waits; it starts the cycle
            // again when it completes, and then this tick plans nothing.
            auto discovery = self->discoverMiners(false, true);
            // discoverMiners has already stopped the cycle before its first suspension. Reading
            // the epoch here means only a later change, such as that discovery restarting the
            // cycle, keeps this tick from planning.
            epoch = self->_cycleEpoch;
            co_await std::move(discovery);
        } else {
            co_await self->updateSettings(true);
        }
        // A rediscovery that stored its result has already called back once; this is a second
        // call.
        self->notify();
    } catch (...) {
        failure = std::current_exception();
    }
    // A discovery that started (or started the cycle again) meanwhile owns the cycle.
    if (!self->_disposed && self->_cycleEpoch == epoch) {
        // Measured from the tick's start. With a period of 30,000 ms, a refresh that took 12,000
        // ms plans the next tick in 18,000 ms; one that took 40,000 ms gives -10,000, which
        // planTick clamps to 0.
        const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started);
        self->planTick(next, period - elapsed);
    }
    // Planning comes before the rethrow, so a failed refresh does not end the cycle.
    if (failure) std::rethrow_exception(failure);
}

void MinersService::dispose() {
    // Repeated calls do nothing. _disposed also keeps running discoveries and ticks from storing
    // or planning.
    if (_disposed) return;
    _disposed = true;
    _settingsSubscription.cancel();
    _storage.clear();
    stopCycle();
}
