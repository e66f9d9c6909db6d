#pragma once

#include <QCoroTask>

#include <chrono>
#include <functional>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include "toolkit_services/exceptions/app_exception.h"
#include "toolkit_services/models/settings/network_timeout_settings.h"
#include "toolkit_services/services/isolate_service/callback_port.h"
#include "toolkit_services/services/isolate_service/isolate_service.h"
#include "toolkit_services/services/isolate_service/isolated_callback.h"
#include "toolkit_services/services/isolate_service/worker_context.h"

// Base of every device client: the request timeouts of one device and the
// hand-over of each request to the worker pool.
//
// The timeouts come from a list of timeout settings, always in the order
// [the network range's, the application's]; each one is taken from the first
// entry that has it, else from the built-in defaults:
//   connectTimeout  "updateConnection"  30 s
//   sendTimeout     "send"             120 s
//   receiveTimeout  "receive"           15 s
//   longTimeout     "sendFile"         500 s
//
// A request function runs on a worker thread with its WorkerContext (callback
// for progress values, cancel signal to pass to the HTTP client). It must
// capture copies only (client options, headers, body), never `this` of a
// repository or miner: nothing it changes comes back.
class Repository {
public:
    using TimeoutList = std::vector<std::optional<NetworkTimeoutSettings>>;

    explicit Repository(TimeoutList timeouts);
    virtual ~Repository() = default;

    std::chrono::milliseconds connectTimeout() const { return _connectTimeout; }
    std::chrono::milliseconds sendTimeout() const { return _sendTimeout; }
    std::chrono::milliseconds receiveTimeout() const { return _receiveTimeout; }
    std::chrono::milliseconds longTimeout() const { return _longTimeout; }

    const TimeoutList& timeoutSettings() const { return _timeouts; }
    // Resolves the four timeouts again. Subclasses extend it to apply them to their client.
    virtual void setTimeoutSettings(TimeoutList timeouts);

    // Runs the function on the worker pool and gives its result, or raises its
    // error (or the pool's: timeout, "Isolate killed").
    template <typename R>
    static QCoro::Task<R> isolatedExecute(std::function<QCoro::Task<R>(WorkerContext)> function) {
        return run<R>(std::move(function), std::nullopt);
    }

    // The same, with the values the function passes to its context's callback
    // delivered to `callback` on the main thread, in order.
    template <typename R, typename T>
    static QCoro::Task<R> isolatedExecute(std::function<QCoro::Task<R>(WorkerContext)> function,
                                          const IsolatedCallback<T>& callback) {
        return run<R>(std::move(function), callback.sendPort());
    }

    // The same without a callback, except that any failure gives no answer.
    // Nothing is logged.
    template <typename R>
    static QCoro::Task<std::optional<R>> _isolatedExecuteSafe(std::function<QCoro::Task<R>(WorkerContext)> function) {
        try {
            co_return std::optional<R>(co_await run<R>(std::move(function), std::nullopt));
        } catch (...) {
            co_return std::nullopt;
        }
    }

private:
    template <typename R>
    static QCoro::Task<R> run(std::function<QCoro::Task<R>(WorkerContext)> function,
                              std::optional<CallbackPort> port) {
        auto* pool = IsolateService::instance();
        if (!pool) throw AppException(QStringLiteral("Worker pool is not initialized"), nullptr, true);
        if constexpr (std::is_void_v<R>) {
            co_await pool->runIsolated<R>(std::move(function), std::move(port));
        } else {
            co_return co_await pool->runIsolated<R>(std::move(function), std::move(port));
        }
    }

    void resolve();

    TimeoutList _timeouts;
    std::chrono::milliseconds _connectTimeout{0};
    std::chrono::milliseconds _sendTimeout{0};
    std::chrono::milliseconds _receiveTimeout{0};
    std::chrono::milliseconds _longTimeout{0};
};
