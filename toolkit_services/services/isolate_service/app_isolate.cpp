#include "toolkit_services/services/isolate_service/app_isolate.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QMetaObject>
#include <QMutex>
#include <QMutexLocker>
#include <QObject>
#include <QSemaphore>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <deque>
#include <map>
#include <stdexcept>
#include <utility>
#include <vector>

#include "toolkit_services/util/broadcast_stream.h"
#if defined(Q_OS_LINUX)
#include "toolkit_services/services/isolate_service/epoll_event_dispatcher.h"
#endif
#include "toolkit_services/util/cancel_signal.h"
#include "toolkit_services/util/detach.h"

// Main-thread side: what the listeners subscribe to.
struct AppIsolate::MainState {
    BroadcastStream<IsolateMessage> results;
};

// The path from the worker to the main thread. Any thread may post; once the
// receiver is cleared, messages are dropped. Messages wait in one queue and
// reach the main thread in order through one queued call per batch, not one
// per message; a batch delivers at most kBatch, so that other events of the
// main loop run between batches.
struct AppIsolate::Channel : std::enable_shared_from_this<Channel> {
    static constexpr std::size_t kBatch = 128;

    QMutex mutex;
    QObject* receiver = nullptr;
    std::weak_ptr<MainState> main;
    std::deque<IsolateMessage> queue;
    bool drainPosted = false;
    // The batch buffer, kept between batches (main thread).
    std::vector<IsolateMessage> spare;

    void post(IsolateMessage message) {
        QMutexLocker lock(&mutex);
        if (receiver == nullptr) return;
        queue.push_back(std::move(message));
        if (drainPosted) return;
        drainPosted = true;
        postDrain();
    }

private:
    // With the mutex held.
    void postDrain() {
        QMetaObject::invokeMethod(
            receiver, [channel = shared_from_this()]() { channel->drain(); }, Qt::QueuedConnection);
    }

    // Main thread.
    void drain() {
        std::vector<IsolateMessage> batch = std::move(spare);
        batch.clear();
        {
            QMutexLocker lock(&mutex);
            const std::size_t count = std::min(queue.size(), kBatch);
            batch.reserve(count);
            for (std::size_t i = 0; i < count; ++i) {
                batch.push_back(std::move(queue.front()));
                queue.pop_front();
            }
            if (queue.empty() || receiver == nullptr) {
                drainPosted = false;
            } else {
                postDrain();
            }
        }
        auto state = main.lock();
        if (!state) return;
        for (const auto& message : batch) state->results.add(message);
        batch.clear();
        if (batch.capacity() > spare.capacity()) spare = std::move(batch);
    }
};

// The path from the main thread to the worker: functions wait in one queue
// and reach the worker through one queued call per batch.
struct AppIsolate::Inbox {
    QMutex mutex;
    std::vector<std::pair<QString, WorkItem>> items;
    bool drainPosted = false;
};

// Worker-thread side; only the worker thread touches it once started.
struct AppIsolate::WorkerState {
    std::shared_ptr<Channel> channel;
    QEventLoop* loop = nullptr;
    QObject* context = nullptr;
    bool closing = false;
    std::multimap<QString, std::shared_ptr<CancelSignal>> inFlight;

    void cancelAll() {
        std::vector<std::shared_ptr<CancelSignal>> targets;
        for (const auto& [id, signal] : inFlight) targets.push_back(signal);
        for (const auto& signal : targets) signal->cancel();
    }

    void cancel(const QString& id) {
        std::vector<std::shared_ptr<CancelSignal>> targets;
        auto [first, last] = inFlight.equal_range(id);
        for (auto it = first; it != last; ++it) targets.push_back(it->second);
        for (const auto& signal : targets) signal->cancel();
    }

    void quitWhenIdle() {
        if (closing && inFlight.empty() && loop != nullptr) loop->quit();
    }
};

namespace {

// Hand-over of the context object from the starting thread.
struct Startup {
    QSemaphore ready;
    QObject* context = nullptr;
};

constexpr std::chrono::milliseconds startTimeout{10000};

std::chrono::milliseconds gJoinTimeout{3000};

}  // namespace

// Runs one function on the worker thread and posts its outcome. Never throws.
QCoro::Task<void> AppIsolate::runJob(std::shared_ptr<WorkerState> state, QString id,
                                     WorkItem function) {
    auto cancel = CancelSignal::create();
    const auto entry = state->inFlight.emplace(id, cancel);
    std::shared_ptr<Channel> channel = state->channel;
    WorkerContext context{[channel, address = id + QStringLiteral("::callback")](std::any value) {
                              channel->post(IsolateMessage{address, std::move(value), nullptr,
                                                           std::nullopt});
                          },
                          cancel};
    IsolateMessage message{id, {}, nullptr, std::nullopt};
    try {
        message.value = co_await function(std::move(context));
    } catch (...) {
        message.value.reset();
        message.error = std::current_exception();
        message.stackTrace = QString();  // no portable stack traces
    }
    state->inFlight.erase(entry);
    channel->post(std::move(message));
    state->quitWhenIdle();
}

AppIsolate::AppIsolate(QString name)
    : _name(std::move(name)),
      _channel(std::make_shared<Channel>()),
      _main(std::make_shared<MainState>()),
      _worker(std::make_shared<WorkerState>()),
      _inbox(std::make_shared<Inbox>()) {
    _receiver = new QObject();
    _channel->receiver = _receiver;
    _channel->main = _main;
    _worker->channel = _channel;

    auto startup = std::make_shared<Startup>();
    _thread = QThread::create([worker = _worker, startup]() {
        QEventLoop loop;
        auto context = std::make_unique<QObject>();
        worker->loop = &loop;
        worker->context = context.get();
        startup->context = context.get();
        startup->ready.release();
        loop.exec();
        // Whatever is still in flight aborts its I/O before the thread ends.
        worker->closing = true;
        worker->cancelAll();
        worker->loop = nullptr;
        worker->context = nullptr;
        context.reset();
    });
    _thread->setObjectName(_name);
#if defined(Q_OS_LINUX)
    // A worker holds hundreds of sockets: waking must not cost all of them.
    _thread->setEventDispatcher(new EpollEventDispatcher());
#endif
    _thread->start();
    if (startup->ready.tryAcquire(1, static_cast<int>(startTimeout.count()))) {
        _context = startup->context;
    }
}

AppIsolate::~AppIsolate() { kill(); }

std::chrono::milliseconds AppIsolate::joinTimeout() { return gJoinTimeout; }

void AppIsolate::setJoinTimeout(std::chrono::milliseconds timeout) { gJoinTimeout = timeout; }

bool AppIsolate::isRunning() const { return !_closed && _context != nullptr; }

void AppIsolate::addTask(const QString& identifier, WorkItem function) {
    if (!function) throw std::invalid_argument("The function is empty");
    if (!isRunning()) throw std::runtime_error("The worker is not running");
    QMutexLocker lock(&_inbox->mutex);
    _inbox->items.emplace_back(identifier, std::move(function));
    if (_inbox->drainPosted) return;
    const bool posted = QMetaObject::invokeMethod(
        _context,
        [worker = _worker, inbox = _inbox]() {
            std::vector<std::pair<QString, WorkItem>> items;
            {
                QMutexLocker lock(&inbox->mutex);
                items.swap(inbox->items);
                inbox->drainPosted = false;
            }
            for (auto& [id, item] : items) {
                if (worker->closing) return;
                detach(runJob(worker, id, std::move(item)), QStringLiteral("Worker job ") + id);
            }
        },
        Qt::QueuedConnection);
    if (!posted) {
        _inbox->items.pop_back();
        throw std::runtime_error("The function could not be posted to the worker");
    }
    _inbox->drainPosted = true;
}

void AppIsolate::cancelTask(const QString& identifier) {
    if (!isRunning()) return;
    QMetaObject::invokeMethod(
        _context, [worker = _worker, identifier]() { worker->cancel(identifier); },
        Qt::QueuedConnection);
}

StreamSubscription AppIsolate::listen(std::function<void(const IsolateMessage&)> handler) {
    return _main->results.listen(std::move(handler));
}

void AppIsolate::close() {
    if (_closed) return;
    _closed = true;
    {
        QMutexLocker lock(&_channel->mutex);
        _channel->receiver = nullptr;
    }
    if (_context == nullptr) return;
    QMetaObject::invokeMethod(
        _context,
        [worker = _worker]() {
            worker->closing = true;
            worker->cancelAll();
            if (worker->inFlight.empty()) {
                worker->quitWhenIdle();
                return;
            }
            // Functions that ignore their cancel signal get a short grace.
            QTimer::singleShot(closeGrace, worker->context, [worker]() {
                if (worker->loop != nullptr) worker->loop->quit();
            });
        },
        Qt::QueuedConnection);
}

void AppIsolate::kill() {
    if (_killed) return;
    close();
    _killed = true;
    if (_thread != nullptr) {
        if (_context == nullptr) _thread->quit();  // never started its loop
        if (_thread->wait(QDeadlineTimer(gJoinTimeout))) {
            delete _thread;
        } else {
            // A function blocks the thread: let it end on its own.
            QObject::connect(_thread, &QThread::finished, _thread, &QObject::deleteLater);
        }
        _thread = nullptr;
    }
    _context = nullptr;
    if (_receiver != nullptr) {
        // Its queued messages may be in delivery right now.
        _receiver->deleteLater();
        _receiver = nullptr;
    }
}
