#pragma once

#include <QCoroTask>

#include <chrono>
#include <functional>
#include <memory>

#include "toolkit_services/plugin_support/ffi_call_sinks.h"
#include "toolkit_services/plugin_support/result_event.h"
#include "toolkit_services/services/isolate_service/callback_port.h"

// Runs blocking plug-in calls, each on a thread of its own, at most
// maxThreads at a time (all at once below 1); the others wait their turn.
// They never run on the device-request workers, so a call that blocks for
// minutes stalls no device request. Main thread only; the calls must capture
// copies only.
//
// A call's events reach its port on the main thread in the order sent and
// before its result; its debug lines are logged on "tasks". Its time-out is
// armed when its thread starts. A call opens descriptors of its own (its SSH
// connection, files): it takes slots of the SocketBudget for them before it
// waits for a thread and gives them back when its thread ends. Once the
// application object is being destroyed, calls still running reach the main
// thread no more.
class PluginCallPool {
public:
    using Call = std::function<ResultEvent(const FfiCallSinks& sinks)>;

    explicit PluginCallPool(int maxThreads);
    PluginCallPool(const PluginCallPool&) = delete;
    PluginCallPool& operator=(const PluginCallPool&) = delete;
    ~PluginCallPool();

    int maxThreads() const;
    // Calls on a thread now / waiting for one (a timed-out call no longer counts).
    int runningCount() const;
    int queuedCount() const;

    // The call's result; rethrows what the call threw; fails with
    // AppException "Plug-in call timeout reached" when the call has not
    // returned within the time-out. A timed-out call's thread is left to end
    // on its own; what it reports later is dropped.
    QCoro::Task<ResultEvent> run(Call call, CallbackPort port, std::chrono::milliseconds timeout);

private:
    struct State;
    struct PendingCall;

    static void launchWaiting(const std::shared_ptr<State>& state);
    static void launch(const std::shared_ptr<State>& state, const std::shared_ptr<PendingCall>& pending);
    static void release(const std::shared_ptr<State>& state, PendingCall& pending);

    std::shared_ptr<State> _state;
};
