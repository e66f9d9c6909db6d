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
// properly configured" when it cannot be sent. A change of isolatesNumber in
// the settings rebuilds the pool: the new pool is the instance before the old
// one's pending work fails (from the event loop, after the settings delivery),
// so what its callers start next runs there, and the old workers are not
// waited for. Main thread only.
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
    // settings service.
    static void initialize();
    static IsolateService* instance();
    // Tears the pool down: pending work fails with "Isolate killed".
    static void dispose();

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

    void build(SettingsService& settingsService);
    // Replaces the pool (the instance) with a new one built from the current
    // settings; the old one's pending work fails with "Isolate killed" once
    // the new one is the instance, from the event loop, killedPerTurn pieces
    // a turn (each waiter starts its next step right there).
    static void rebuild();
    static constexpr std::size_t killedPerTurn = 64;
    static void failKilledLater(std::vector<Completer<std::any>> pending);
    static void failKilledBatch(const std::shared_ptr<std::vector<Completer<std::any>>>& rest);
    // Stops taking results and closes the workers (join: waits for their
    // threads, else leaves them to end on their own); gives the pending work.
    std::vector<Completer<std::any>> tearDown(bool join);
    static void failKilled(std::vector<Completer<std::any>>& pending);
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
