#pragma once

#include <QCoroTask>
#include <QHash>
#include <QRandomGenerator>
#include <QString>

#include <any>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include "toolkit_services/services/isolate_service/app_isolate.h"
#include "toolkit_services/services/isolate_service/callback_port.h"
#include "toolkit_services/services/isolate_service/worker_context.h"
#include "toolkit_services/util/completer.h"
#include "toolkit_services/util/stream_subscription.h"

class QTimer;
class SettingsService;
struct IsolateSettings;

// The process-wide pool of workers. Work is handed out to the workers in
// strict turn; each piece of work completes with the function's result, or
// fails with its error, with AppException "Isolated task timeout reached"
// after the settings' isolateTaskTimeout, with AppException "Isolate killed"
// when the pool is disposed or rebuilt, or with AppException "Task is not
// properly configured" when it cannot be sent. Main thread only.
//
// The pool has isolatesNumber workers, or fewer where the open-files limit
// cannot hold that many beside a useful number of device sockets
// (DescriptorReserve); that is logged once, naming the limit. A change of
// the worker count in the settings rebuilds the pool: the new pool is built
// completely first; when it cannot be (no descriptor or thread for a worker)
// the old pool keeps running, with its pending work and its settings
// subscription, and the failure is logged naming its cause. Otherwise the
// new pool is the instance before the old one's pending work fails (from the
// event loop, after the settings delivery), so what its callers start next
// runs there; the old workers end on their own and are not waited for there.
//
// dispose() stops and joins every worker, those of pools replaced earlier
// too, so no worker runs after it returns; it may be called at any moment,
// also when there is no pool. When the application object is destroyed
// without it, its destruction stops and joins them first.
//
// The function runs on a worker thread and must capture copies only (plain
// data, implicitly shared Qt values, no QObject pointers, sockets or other
// live handles); it creates its own network objects there and aborts them
// when WorkerContext::cancel fires. Its result type must be copyable. What it
// throws is rethrown on the main thread, so it must throw value types that
// are safe to use on another thread (AppException, std::exception kinds);
// never an exception that refers to objects of the worker thread.
class IsolateService {
public:
    // The pool never has fewer workers than this, nor more than maxWorkers.
    static constexpr int minWorkers = 1;
    static constexpr int maxWorkers = 1024;
    // The worker count for a settings value.
    static int workerCountFor(std::int64_t isolatesNumber);

    // Builds the pool when there is none. Throws AppException without a
    // settings service, or when not even one worker can be started.
    static void initialize();
    static IsolateService* instance();
    // Tears the pool down and joins every worker thread (old pools' too):
    // pending work fails with "Isolate killed" once they have ended.
    static void dispose();
    // Worker threads not joined yet: the pool's and those of replaced pools.
    static int liveWorkerThreads();

    IsolateService(const IsolateService&) = delete;
    IsolateService& operator=(const IsolateService&) = delete;
    ~IsolateService();

    // Runs the function on the next worker. Values it passes to its context's
    // callback reach the port's IsolatedCallback in order, before the result.
    template <typename R>
    QCoro::Task<R> runIsolated(std::function<QCoro::Task<R>(WorkerContext)> function,
                               std::optional<CallbackPort> callbackPort = std::nullopt) {
        static_assert(std::is_void_v<R> || std::is_copy_constructible_v<R>,
                      "the result type of an isolated function must be copyable");
        AppIsolate::WorkItem item;
        if (function) {
            // Called once, on the worker: the function moves into its coroutine.
            item = [function = std::move(function)](WorkerContext context) mutable {
                return invokeErased<R>(std::move(function), std::move(context));
            };
        }
        Completer<std::any> pending = submit(std::move(item), std::move(callbackPort));
        std::any value = co_await pending.future();
        if constexpr (std::is_void_v<R>) {
            co_return;
        } else {
            co_return std::any_cast<R>(std::move(value));
        }
    }

    // Test hooks.
    int workerCount() const { return static_cast<int>(_isolates.size()); }
    int pendingCount() const;
    int nextWorkerIndex() const { return _nextIndex; }
    const QString& lastTaskId() const { return _lastTaskId; }
    const AppIsolate& isolate(int index) const { return *_isolates.at(static_cast<std::size_t>(index)); }

private:
    using Deadlines = std::multimap<std::chrono::steady_clock::time_point, std::pair<int, QString>>;

    struct Pending {
        Completer<std::any> result;
        // Its entry in _deadlines while the timeout is armed.
        std::optional<Deadlines::iterator> deadline;
    };

    IsolateService();

    template <typename R>
    static QCoro::Task<std::any> invokeErased(std::function<QCoro::Task<R>(WorkerContext)> function,
                                              WorkerContext context) {
        if constexpr (std::is_void_v<R>) {
            co_await function(std::move(context));
            co_return std::any{};
        } else {
            co_return std::any(co_await function(std::move(context)));
        }
    }

    using Killed = std::vector<Completer<std::any>>;

    // Starts `workers` workers and subscribes to the settings; throws when a
    // worker cannot be started (the workers started are joined then).
    void build(SettingsService& settingsService, int workers);
    // The workers for the settings under the open-files limit.
    static int plannedWorkers(const IsolateSettings& settings);
    // Replaces the pool (the instance) with a new one of `workers` workers,
    // built before this one is torn down; keeps this one when that fails.
    // This pool's pending work fails with "Isolate killed" once the new one is
    // the instance, from the event loop, killedPerTurn pieces a turn (each
    // waiter starts its next step right there).
    void rebuild(int workers);
    static constexpr std::size_t killedPerTurn = 64;
    static void failKilledLater(Killed pending);
    static void failKilledBatch(const std::shared_ptr<Killed>& rest);
    // Fails at once what failKilledLater still holds.
    static void failKilledNow();
    // Stops taking results and closes the workers (join: waits for their
    // threads, else retires them to end on their own); gives the pending work.
    Killed tearDown(bool join);
    static void failKilled(Killed& pending);
    // The application object is being destroyed: the workers stop and are
    // joined; pending work is left (nothing resumes any more).
    static void joinAtApplicationEnd();
    void onSettings(const IsolateSettings& settings);
    Completer<std::any> submit(AppIsolate::WorkItem item, std::optional<CallbackPort> callbackPort);
    QString drawTaskId(int worker);
    Deadlines::iterator armTimeout(int worker, const QString& id);
    void disarmTimeout(Pending& pending);
    void onTimeouts();
    void scheduleTimeoutTimer();
    void handleResult(const IsolateMessage& message);

    std::vector<std::unique_ptr<AppIsolate>> _isolates;
    std::vector<StreamSubscription> _isolatesResultSubscriptions;
    std::vector<QHash<QString, Pending>> _completers;
    std::vector<QHash<QString, CallbackPort>> _callbackPorts;
    SettingsService* _settingsService = nullptr;
    StreamSubscription _settingsSubscription;
    // Draws the task identifiers (the global generator locks on every draw).
    QRandomGenerator _random;
    std::chrono::milliseconds _taskTimeout{0};
    // Every pending timeout, earliest first, on one timer (not a timer per piece of work).
    Deadlines _deadlines;
    std::unique_ptr<QTimer> _timeoutTimer;
    int _nextIndex = 0;
    QString _lastTaskId;

    static IsolateService* _instance;
};
