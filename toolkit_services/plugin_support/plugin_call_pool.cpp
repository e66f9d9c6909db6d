#include "toolkit_services/plugin_support/plugin_call_pool.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QTimer>

#include <any>
#include <deque>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

#include "toolkit_services/exceptions/app_exception.h"
#include "toolkit_services/plugin_support/rust_ffi_plugin_bindings.h"
#include "toolkit_services/repositories/base/socket_budget.h"
#include "toolkit_services/services/logging_service/app_logger.h"
#include "toolkit_services/util/completer.h"

namespace {

struct LaterDeleter {
    void operator()(QObject* object) const { object->deleteLater(); }
};

// The path from the calls' threads to the main thread. It closes when the
// application object goes, so that a call still running then (one that
// timed out) never reaches the object while it is destroyed.
class MainMailbox {
public:
    static MainMailbox& instance() {
        // Never destroyed: calls' threads may outlive every static.
        static MainMailbox* const mailbox = [] {
            auto* made = new MainMailbox();
            qAddPostRoutine([] { MainMailbox::instance().close(); });
            return made;
        }();
        return *mailbox;
    }

    // Runs the function on the main thread, after what was posted before it.
    void post(std::function<void()> function) {
        std::lock_guard lock(_mutex);
        if (_closed) return;
        if (auto* app = QCoreApplication::instance()) {
            QMetaObject::invokeMethod(app, std::move(function), Qt::QueuedConnection);
        }
    }

    void close() {
        std::lock_guard lock(_mutex);
        _closed = true;
    }

private:
    std::mutex _mutex;
    bool _closed = false;
};

void postToMain(std::function<void()> function) { MainMailbox::instance().post(std::move(function)); }

// A call's own sockets and files (the SSH connection, a firmware file).
constexpr int kCallDescriptors = 2;

}  // namespace

struct PluginCallPool::State {
    int maxThreads = 0;
    int running = 0;
    std::deque<std::shared_ptr<PendingCall>> waiting;
};

// Main thread only; the call's thread holds weak references.
struct PluginCallPool::PendingCall {
    Call call;
    CallbackPort port;
    std::chrono::milliseconds timeout{0};
    Completer<ResultEvent> result;
    std::unique_ptr<QTimer, LaterDeleter> timer;
    // Given back when the call's thread ends, also after a time-out.
    std::shared_ptr<SocketBudget::Slot> descriptors;
    bool holdsThread = false;
};

PluginCallPool::PluginCallPool(int maxThreads) : _state(std::make_shared<State>()) {
    _state->maxThreads = maxThreads;
}

PluginCallPool::~PluginCallPool() {
    // Waiting calls would never run: fail them.
    auto waiting = std::move(_state->waiting);
    _state->waiting.clear();
    for (auto& pending : waiting) {
        pending->result.completeError(std::make_exception_ptr(AppException(QStringLiteral("Plug-in calls closed"))));
    }
}

int PluginCallPool::maxThreads() const { return _state->maxThreads; }
int PluginCallPool::runningCount() const { return _state->running; }
int PluginCallPool::queuedCount() const { return static_cast<int>(_state->waiting.size()); }

QCoro::Task<ResultEvent> PluginCallPool::run(Call call, CallbackPort port, std::chrono::milliseconds timeout) {
    // Taken before the call waits for a thread, held until its thread ends.
    SocketBudget::Grant grant = co_await SocketBudget::instance().acquire(kCallDescriptors);
    if (!grant.slot.isHeld()) {
        throw AppException(SocketBudget::instance().refusalMessage(grant.refusal, QStringLiteral("the plug-in")));
    }
    auto pending = std::make_shared<PendingCall>();
    pending->descriptors = std::make_shared<SocketBudget::Slot>(std::move(grant.slot));
    pending->call = std::move(call);
    pending->port = std::move(port);
    pending->timeout = timeout;
    auto state = _state;
    state->waiting.push_back(pending);
    launchWaiting(state);
    co_return co_await pending->result.future();
}

void PluginCallPool::launchWaiting(const std::shared_ptr<State>& state) {
    while (!state->waiting.empty() && (state->maxThreads < 1 || state->running < state->maxThreads)) {
        auto pending = state->waiting.front();
        state->waiting.pop_front();
        launch(state, pending);
    }
}

void PluginCallPool::launch(const std::shared_ptr<State>& state, const std::shared_ptr<PendingCall>& pending) {
    ++state->running;
    pending->holdsThread = true;

    std::weak_ptr<State> weakState = state;
    std::weak_ptr<PendingCall> weakPending = pending;

    pending->timer.reset(new QTimer());
    pending->timer->setSingleShot(true);
    QObject::connect(pending->timer.get(), &QTimer::timeout, [weakState, weakPending] {
        auto call = weakPending.lock();
        if (!call || call->result.isCompleted()) return;
        if (auto poolState = weakState.lock()) release(poolState, *call);
        call->result.completeError(
            std::make_exception_ptr(AppException(QStringLiteral("Plug-in call timeout reached"))));
    });
    pending->timer->start(pending->timeout);

    FfiCallSinks sinks;
    sinks.event = [weakPending](const FfiEvent& event) {
        postToMain([weakPending, event] {
            auto call = weakPending.lock();
            if (call && !call->result.isCompleted()) call->port.send(std::any(event));
        });
    };
    sinks.debug = [](const QString& text) {
        postToMain([text] { AppLogger(LoggerNamesEnum::tasks).d(text, RustFfiPluginBindings::logTags()); });
    };

    auto finish = [weakState, weakPending](std::optional<ResultEvent> result, std::exception_ptr error) {
        postToMain([weakState, weakPending, result = std::move(result), error] {
            auto call = weakPending.lock();
            if (!call || call->result.isCompleted()) return;
            if (auto poolState = weakState.lock()) release(poolState, *call);
            if (error) {
                call->result.completeError(error);
            } else {
                call->result.complete(*result);
            }
        });
    };

    try {
        std::thread([call = pending->call, sinks = std::move(sinks), finish = std::move(finish),
                     descriptors = pending->descriptors]() {
            try {
                ResultEvent result = call(sinks);
                finish(std::move(result), nullptr);
            } catch (...) {
                finish(std::nullopt, std::current_exception());
            }
        }).detach();
    } catch (const std::system_error& error) {
        release(state, *pending);
        pending->result.completeError(std::make_exception_ptr(AppException(
            QStringLiteral("Could not start a thread for the plug-in call: %1").arg(QString::fromLocal8Bit(error.what())))));
    }
}

void PluginCallPool::release(const std::shared_ptr<State>& state, PendingCall& pending) {
    pending.timer.reset();
    if (!pending.holdsThread) return;
    pending.holdsThread = false;
    --state->running;
    // A call that completes here resumes its awaiter first; the next one
    // starts after it, on the next turn of the event loop.
    postToMain([weakState = std::weak_ptr<State>(state)] {
        if (auto poolState = weakState.lock()) launchWaiting(poolState);
    });
}
