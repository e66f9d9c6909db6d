/*
 * Runs the process-wide worker pool: each submitted task gets an identifier that starts with its
 * worker index, a pending completer in that worker's map, and a deadline in one ordered queue
 * served by a single timer. Messages from the workers come back through handleResult, which either
 * forwards callback values to the task's port or completes and removes the pending entry. A
 * settings change may replace the pool through rebuild, and the static _instance always names the
 * current pool. When a pool is torn down, its unfinished completers fail with "Isolate killed",
 * either at once or in queued batches kept in laterKills.
 */
#include "toolkit_services/services/isolate_service/isolate_service.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QRandomGenerator>
#include <QTimer>

#include <algorithm>

#include "toolkit_services/exceptions/app_exception.h"
#include "toolkit_services/exceptions/error_text.h"
#include "toolkit_services/models/settings/app_settings.h"
#include "toolkit_services/repositories/base/descriptor_reserve.h"
#include "toolkit_services/repositories/base/socket_budget.h"
#include "toolkit_services/services/logging_service/app_logger.h"
#include "toolkit_services/services/settings_service/settings_service.h"
#include "toolkit_services/util/date_time_format.h"

namespace {

// Created on first use and shared by every pool.
const AppLogger& logger() {
    static const AppLogger value(LoggerNamesEnum::isolate);
    return value;
}

// Task identifiers: the worker index, "-", then 16 characters drawn from
// the code points 89 to 121.
constexpr int idLength = 16;
constexpr char16_t idFirstCode = 89;
constexpr int idCodeCount = 33;

}  // namespace

// Null until initialize succeeds; rebuild swaps it for the new pool, and dispose and
// joinAtApplicationEnd clear it before tearing the pool down.
IsolateService* IsolateService::_instance = nullptr;

namespace {

// What failKilledLater has yet to fail.
std::vector<std::weak_ptr<std::vector<Completer<std::any>>>>& laterKills() {
    // Weak pointers, so a fully drained batch list frees itself and is pruned later; failKilledNow
    // locks the live ones to fail their remainder at once.
    static std::vector<std::weak_ptr<std::vector<Completer<std::any>>>> list;
    return list;
}

}  // namespace

int IsolateService::workerCountFor(std::int64_t isolatesNumber) {
    // Clamped into [minWorkers, maxWorkers]: 0 gives 1, 5000 gives 1024.
    return static_cast<int>(std::clamp<std::int64_t>(isolatesNumber, minWorkers, maxWorkers));
}

int IsolateService::plannedWorkers(const IsolateSettings& settings) {
    const int wanted = workerCountFor(settings.isolatesNumber);
    const std::uint64_t limit = SocketBudget::openFilesLimit();
    // May return fewer than wanted when the limit cannot hold that many workers beside the device
    // sockets.
    const int workers = DescriptorReserve::instance().workersFor(wanted, limit);
    if (workers < wanted) {
        // Once for each limit and worker count asked for.
        static std::uint64_t loggedLimit = 0;
        static int loggedWanted = 0;
        if (loggedLimit != limit || loggedWanted != wanted) {
            loggedLimit = limit;
            loggedWanted = wanted;
            logger().w(QStringLiteral("The open-files limit (%1) holds %2 of the %3 workers set beside %4 device "
                                      "sockets: %2 workers run")
                           .arg(limit)
                           .arg(workers)
                           .arg(wanted)
                           .arg(DescriptorReserve::instance().deviceSocketsFor(limit, workers)));
        }
    }
    return workers;
}

void IsolateService::initialize() {
    // A second call keeps the existing pool.
    if (_instance != nullptr) return;
    SettingsService* settingsService = SettingsService::instance();
    if (settingsService == nullptr) throw AppException("Settings service is not initialized");
    // What the process holds before any worker: kept from the device sockets.
    DescriptorReserve::instance().measureBaseline();
    // The lambda runs once per process, so the post routine is registered only once even when
    // initialize runs again after dispose.
    static const bool routineAdded = [] {
        qAddPostRoutine(&IsolateService::joinAtApplicationEnd);
        return true;
    }();
    Q_UNUSED(routineAdded);
    // If build throws, the unique_ptr deletes the half-built pool, _instance stays null and the
    // exception reaches the caller.
    std::unique_ptr<IsolateService> pool(new IsolateService());
    pool->build(*settingsService, plannedWorkers(settingsService->currentSettings().isolates));
    _instance = pool.release();
}

IsolateService* IsolateService::instance() { return _instance; }

int IsolateService::liveWorkerThreads() {
    // Threads of replaced pools that have not been joined yet are counted as well.
    return (_instance != nullptr ? _instance->workerCount() : 0) + AppIsolate::retiredCount();
}

void IsolateService::dispose() {
    Killed pending;
    if (_instance != nullptr) {
        std::unique_ptr<IsolateService> pool(_instance);
        _instance = nullptr;
        // _instance is cleared first, so nothing reaches the dying pool through instance().
        pending = pool->tearDown(true);
    }
    // The threads of pools replaced earlier end too.
    AppIsolate::joinRetired();
    // Waiters resume here and may start work on a new pool.
    failKilledNow();
    // Fails last, after every thread has been joined: a waiter resumed here finds no pool and may
    // call initialize.
    failKilled(pending);
}

// Unlike dispose, the completers returned by tearDown are dropped without being failed.
void IsolateService::joinAtApplicationEnd() {
    if (_instance != nullptr) {
        std::unique_ptr<IsolateService> pool(_instance);
        _instance = nullptr;
        pool->tearDown(true);
    }
    AppIsolate::joinRetired();
}

void IsolateService::rebuild(int workers) {
    SettingsService& settingsService = *_settingsService;
    std::unique_ptr<IsolateService> next(new IsolateService());
    try {
        // The new pool is fully built before anything of this one changes.
        next->build(settingsService, workers);
    } catch (...) {
        // This pool goes on, still following the settings.
        logger().e(QStringLiteral("Could not change the workers from %1 to %2: %3. The %1 workers go on")
                       .arg(workerCount())
                       .arg(workers)
                       .arg(errorText(std::current_exception())));
        return;
    }
    // old owns this object, so after old.reset() only locals and static functions are used.
    std::unique_ptr<IsolateService> old(_instance);
    _instance = next.release();
    // Old workers end on their own: nothing here waits for them.
    Killed pending = old->tearDown(false);
    old.reset();
    // What the waiters start next runs on the new pool.
    failKilledLater(std::move(pending));
}

IsolateService::Killed IsolateService::tearDown(bool join) {
    // The settings subscription goes first, so no delivery can start a rebuild during the
    // teardown; the result subscriptions are cancelled next, so no handleResult runs afterwards.
    _settingsSubscription.cancel();
    for (auto& isolate : _isolates) isolate->close();
    for (auto& subscription : _isolatesResultSubscriptions) subscription.cancel();

    Killed pending;
    for (auto& map : _completers) {
        for (const auto& entry : map) pending.push_back(entry.result);
    }
    _completers.clear();
    _callbackPorts.clear();
    // The Pending deadline iterators pointed into _deadlines, so both maps are cleared together.
    _deadlines.clear();

    for (auto& isolate : _isolates) {
        if (join) {
            isolate->kill();
        } else {
            isolate->retire();
        }
    }
    _isolates.clear();
    return pending;
}

void IsolateService::failKilledLater(Killed pending) {
    QCoreApplication* app = QCoreApplication::instance();
    // Without an application object there is no event loop to queue on, so everything fails at
    // once.
    if (app == nullptr) {
        failKilled(pending);
        return;
    }
    auto rest = std::make_shared<Killed>(std::move(pending));
    // Reversed so that failKilledBatch, which pops from the back, fails the work in its original
    // order.
    std::reverse(rest->begin(), rest->end());
    std::erase_if(laterKills(), [](const auto& weak) { return weak.expired(); });
    laterKills().push_back(rest);
    QMetaObject::invokeMethod(app, [rest]() { failKilledBatch(rest); }, Qt::QueuedConnection);
}

void IsolateService::failKilledBatch(const std::shared_ptr<Killed>& rest) {
    Killed batch;
    // Takes up to killedPerTurn from the back: 150 pending fail as 64, 64 and 22 over three turns.
    while (!rest->empty() && batch.size() < killedPerTurn) {
        batch.push_back(std::move(rest->back()));
        rest->pop_back();
    }
    if (!rest->empty()) {
        // The next turn is queued before this batch fails, because failing resumes waiters that
        // may run arbitrary work.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [rest]() { failKilledBatch(rest); }, Qt::QueuedConnection);
    }
    failKilled(batch);
}

void IsolateService::failKilledNow() {
    // The moved-from vector is cleared so that it is known to be empty. Each live list is emptied
    // here, so its queued failKilledBatch later finds nothing and stops.
    auto lists = std::move(laterKills());
    laterKills().clear();
    for (const auto& weak : lists) {
        if (auto rest = weak.lock()) {
            Killed all = std::move(*rest);
            rest->clear();
            failKilled(all);
        }
    }
}

void IsolateService::failKilled(Killed& pending) {
    for (auto& result : pending) {
        // Skips work that was already completed, for instance by a timeout.
        if (result.isCompleted()) continue;
        result.completeError(std::make_exception_ptr(AppException("Isolate killed")));
    }
}

IsolateService::IsolateService()
    : _random(QRandomGenerator::securelySeeded()), _timeoutTimer(std::make_unique<QTimer>()) {
    _timeoutTimer->setSingleShot(true);
    QObject::connect(_timeoutTimer.get(), &QTimer::timeout, _timeoutTimer.get(), [this]() { onTimeouts(); });
}

IsolateService::~IsolateService() {
    _settingsSubscription.cancel();
    // Result subscriptions end before the isolates are destroyed, so no message reaches a
    // half-destroyed object.
    _isolatesResultSubscriptions.clear();
    _isolates.clear();
}

void IsolateService::build(SettingsService& settingsService, int workers) {
    const IsolateSettings& settings = settingsService.currentSettings().isolates;
    const QString started = formatLocalDateTime(std::chrono::system_clock::now());
    // All of them, or none: the ones started are joined when one fails.
    std::vector<std::unique_ptr<AppIsolate>> isolates;
    for (int i = 0; i < workers; ++i) {
        isolates.push_back(
            std::make_unique<AppIsolate>(QStringLiteral("appIsolate-") + QString::number(i) + u'-' + started));
    }
    _settingsService = &settingsService;
    _nextIndex = 0;
    // Clamped at zero: a negative setting gives an immediate timeout.
    _taskTimeout = std::max(settings.isolateTaskTimeoutDuration(), std::chrono::milliseconds(0));
    _isolates = std::move(isolates);
    // One map per worker, indexed by the worker number in the task identifier.
    _completers.resize(_isolates.size());
    _callbackPorts.resize(_isolates.size());
    for (auto& isolate : _isolates) {
        _isolatesResultSubscriptions.push_back(
            isolate->listen([this](const IsolateMessage& message) { handleResult(message); }));
    }
    _settingsSubscription = settingsService.settings().listen(
        [this](const AppSettings& value) { onSettings(value.isolates); });
}

void IsolateService::onSettings(const IsolateSettings& settings) {
    // The timeout is updated even when the worker count stays the same; only work submitted later
    // uses it.
    _taskTimeout = std::max(settings.isolateTaskTimeoutDuration(), std::chrono::milliseconds(0));
    const int workers = plannedWorkers(settings);
    // This object is gone after a rebuild that succeeds.
    if (workers != workerCount()) rebuild(workers);
}

int IsolateService::pendingCount() const {
    int count = 0;
    for (const auto& map : _completers) count += static_cast<int>(map.size());
    return count;
}

QString IsolateService::drawTaskId(int worker) {
    const auto& pending = _completers[static_cast<std::size_t>(worker)];
    const QString prefix = QString::number(worker) + u'-';
    // Several characters per 64-bit draw: a scan draws one identifier per address.
    constexpr int perDraw = 8;  // 33^8 is far below 2^64: no visible bias
    QString id;
    // With idLength 16 and perDraw 8 there are two 64-bit draws, each split into eight base-33
    // digits. Worker 3 yields "3-" followed by 16 characters, and a new identifier is drawn while
    // that worker already has one pending with the same value.
    do {
        id = prefix;
        id.resize(prefix.size() + idLength);
        QChar* out = id.data() + prefix.size();
        for (int i = 0; i < idLength; i += perDraw) {
            quint64 bits = _random.generate64();
            for (int j = i; j < std::min(i + perDraw, idLength); ++j) {
                out[j] = QChar(static_cast<char16_t>(idFirstCode + bits % idCodeCount));
                bits /= idCodeCount;
            }
        }
    } while (pending.contains(id));
    return id;
}

Completer<std::any> IsolateService::submit(AppIsolate::WorkItem item,
                                           std::optional<CallbackPort> callbackPort) {
    const int worker = _nextIndex;
    const auto w = static_cast<std::size_t>(worker);
    const QString id = drawTaskId(worker);
    _lastTaskId = id;

    Pending pending;
    Completer<std::any> result = pending.result;
    auto& completers = _completers[w];
    // The entry exists before addTask, so a result arriving from the worker can find it.
    const auto entry = completers.emplace(id, std::move(pending));
    if (callbackPort) _callbackPorts[w].insert(id, *callbackPort);
    // By the real worker count: a settings listener may run before our rebuild.
    _nextIndex = (worker + 1) % workerCount();

    try {
        _isolates[w]->addTask(id, std::move(item));
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        logger().w(QStringLiteral("Task is not properly configured: ") + id +
                   QStringLiteral(". Error: ") + errorText(error));
        // The entries are removed before the completer fails, and no deadline was ever armed for
        // this task.
        completers.erase(entry);
        _callbackPorts[w].remove(id);
        result.completeError(
            std::make_exception_ptr(AppException("Task is not properly configured", error)));
        return result;
    }
    // addTask changes no map: the entry is still valid.
    entry->deadline = armTimeout(worker, id);
    return result;
}

IsolateService::Deadlines::iterator IsolateService::armTimeout(int worker, const QString& id) {
    const auto due = std::chrono::steady_clock::now() + _taskTimeout;
    // The timer is only restarted when the new deadline precedes the current earliest; equal
    // deadlines coexist in the multimap.
    const bool earliest = _deadlines.empty() || due < _deadlines.begin()->first;
    const auto deadline = _deadlines.emplace(due, std::make_pair(worker, id));
    if (earliest) scheduleTimeoutTimer();
    return deadline;
}

void IsolateService::disarmTimeout(Pending& pending) {
    if (!pending.deadline) return;
    // The timer may then fire for nothing; it re-arms for the next deadline.
    _deadlines.erase(*pending.deadline);
    pending.deadline.reset();
}

void IsolateService::scheduleTimeoutTimer() {
    if (_deadlines.empty()) {
        _timeoutTimer->stop();
        return;
    }
    // Rounded up so the timer never fires before the deadline: 1.2 ms left becomes 2 ms; an
    // overdue deadline gives 0.
    const auto remaining =
        std::chrono::ceil<std::chrono::milliseconds>(_deadlines.begin()->first - std::chrono::steady_clock::now());
    _timeoutTimer->start(std::max(remaining, std::chrono::milliseconds(0)));
}

void IsolateService::onTimeouts() {
    const auto now = std::chrono::steady_clock::now();
    std::vector<Completer<std::any>> expired;
    // Pops every due deadline; entries whose worker map or task is already gone were settled
    // elsewhere and are skipped.
    while (!_deadlines.empty() && _deadlines.begin()->first <= now) {
        const auto [worker, id] = _deadlines.begin()->second;
        _deadlines.erase(_deadlines.begin());
        const auto w = static_cast<std::size_t>(worker);
        if (w >= _completers.size()) continue;
        auto it = _completers[w].find(id);
        if (it == _completers[w].end()) continue;
        Completer<std::any> result = it.value().result;
        _completers[w].erase(it);
        if (!_callbackPorts[w].isEmpty()) _callbackPorts[w].remove(id);
        if (result.isCompleted()) continue;
        logger().w(QStringLiteral("Task timeout reached. Task id: ") + id);
        // Its I/O is aborted on the worker; a late result is dropped.
        _isolates[w]->cancelTask(id);
        expired.push_back(std::move(result));
    }
    // Rearmed before any completer fails, while this object is certainly alive.
    scheduleTimeoutTimer();
    // The waiters resume here and may dispose this pool: touch nothing after.
    for (auto& result : expired) {
        result.completeError(std::make_exception_ptr(AppException("Isolated task timeout reached")));
    }
}

void IsolateService::handleResult(const IsolateMessage& message) {
    const QString& address = message.address;
    // The identifier is the address up to its first "::" (a callback value's suffix).
    const qsizetype separator = address.indexOf(u"::");
    const QString key = separator < 0 ? address : address.left(separator);
    // The worker index: the digits before the first "-".
    int worker = 0;
    qsizetype digits = 0;
    // At most six digits, so the index cannot overflow int; "12-x" gives worker 12.
    for (; digits < address.size() && address[digits].isDigit() && digits < 6; ++digits) {
        worker = worker * 10 + address[digits].digitValue();
    }
    const bool parsed = digits > 0 && digits < address.size() && address[digits] == u'-';
    const auto w = static_cast<std::size_t>(worker);
    // The range check guards against an address naming a worker beyond this pool.
    auto* completers = parsed && worker >= 0 && worker < workerCount() ? &_completers[w] : nullptr;
    const auto entry = completers ? completers->find(key) : QHash<QString, Pending>::iterator();
    if (!completers || entry == completers->end()) {
        logger().w(QStringLiteral("Completer for task \"") + key + QStringLiteral("\" not found"));
        return;
    }
    // A completed entry still present gets no further values.
    if (entry->result.isCompleted()) return;

    // A failure with the suffix is treated as the final result, not as a callback.
    if (!message.isFailure() && separator >= 0) {
        // A callback value; the entries stay. The receiver may re-enter.
        const auto port = _callbackPorts[w].find(key);
        if (port == _callbackPorts[w].end()) return;
        const CallbackPort target = port.value();
        // We are inside a queued delivery: nothing may escape to the event loop.
        try {
            target.send(message.value);
        } catch (...) {
            logger().w(QStringLiteral("Callback of task \"") + key + QStringLiteral("\" failed: ") +
                       errorText(std::current_exception()));
        }
        return;
    }

    // Moved out and erased before completion, so a resumed waiter sees this task gone.
    Pending pending = std::move(entry.value());
    completers->erase(entry);
    if (!_callbackPorts[w].isEmpty()) _callbackPorts[w].remove(key);
    disarmTimeout(pending);
    // The waiter resumes here and may dispose this pool: touch nothing after.
    if (message.isFailure()) {
        pending.result.completeError(message.error);
    } else {
        pending.result.complete(message.value);
    }
}
