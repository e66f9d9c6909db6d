#include "toolkit_services/services/isolate_service/app_isolate.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEventLoop>
#include <QMetaObject>
#include <QMutex>
#include <QMutexLocker>
#include <QObject>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <deque>
#include <map>
#include <stdexcept>
#include <system_error>
#include <utility>
#include <vector>

#include "toolkit_services/exceptions/app_exception.h"
#include "toolkit_services/repositories/base/descriptor_reserve.h"
#include "toolkit_services/repositories/base/socket_budget.h"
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

// The path from the main thread to the worker: functions wait in one queue
// and reach the worker through one queued call per batch. Until the worker
// has started they wait there, and it takes them when it starts: nothing on
// the main thread waits for a worker to start.
struct AppIsolate::Inbox : std::enable_shared_from_this<Inbox> {
    QMutex mutex;
    std::vector<std::pair<QString, WorkItem>> items;
    // The worker's context object while its loop runs (set by the worker).
    QObject* context = nullptr;
    bool drainPosted = false;
    bool closed = false;
    bool ended = false;

    // With the mutex held and the context set.
    bool postDrain(const std::shared_ptr<WorkerState>& worker) {
        return QMetaObject::invokeMethod(
            context, [worker, inbox = shared_from_this()]() { inbox->drain(worker); }, Qt::QueuedConnection);
    }

    // With the mutex held and the context set: posts the call to the worker.
    template <typename F>
    bool post(F call) {
        return QMetaObject::invokeMethod(context, std::move(call), Qt::QueuedConnection);
    }

private:
    // Worker thread.
    void drain(const std::shared_ptr<WorkerState>& worker);
};

namespace {

// Turns of posted events that cancelled work gets to wind up in once the
// loop has stopped (each turn resumes what the last one let go on).
constexpr int kWindUpTurns = 64;

QString startFailure(const QString& name, const QString& cause) {
    return QStringLiteral("Cannot start the worker %1: %2").arg(name, cause);
}

QString causeOf(int error) {
    if (error == EMFILE || error == ENFILE) {
        return QStringLiteral("the open-files limit (%1) is reached").arg(SocketBudget::openFilesLimit());
    }
    return QString::fromLocal8Bit(std::strerror(error));
}

}  // namespace

// Threads of retired workers, until they are joined (main thread).
struct AppIsolate::Retired {
    static std::vector<std::unique_ptr<QThread>>& threads() {
        // Never destroyed: a thread left running at exit is not deleted under itself.
        static auto* const list = new std::vector<std::unique_ptr<QThread>>();
        return *list;
    }
};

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

void AppIsolate::Inbox::drain(const std::shared_ptr<WorkerState>& worker) {
    std::vector<std::pair<QString, WorkItem>> taken;
    {
        QMutexLocker lock(&mutex);
        taken.swap(items);
        drainPosted = false;
    }
    for (auto& [id, item] : taken) {
        if (worker->closing) return;
        detach(runJob(worker, id, std::move(item)), QStringLiteral("Worker job ") + id);
    }
}

// The worker thread: takes what waits in the inbox, runs its loop until
// closed, then aborts what is still in flight.
void AppIsolate::runThread(const std::shared_ptr<WorkerState>& worker, const std::shared_ptr<Inbox>& inbox) {
    QEventLoop loop;
    auto context = std::make_unique<QObject>();
    worker->loop = &loop;
    worker->context = context.get();
    bool run = true;
    {
        QMutexLocker lock(&inbox->mutex);
        if (inbox->closed) {
            run = false;  // closed before it started
        } else {
            inbox->context = context.get();
            if (!inbox->items.empty() && !inbox->drainPosted) inbox->drainPosted = inbox->postDrain(worker);
        }
    }
    if (run) loop.exec();
    std::vector<std::pair<QString, WorkItem>> left;
    {
        QMutexLocker lock(&inbox->mutex);
        inbox->context = nullptr;
        inbox->ended = true;
        left.swap(inbox->items);
    }
    left.clear();
    // Whatever is still in flight aborts its I/O and winds up from the
    // events its cancellation posted, before the thread ends.
    worker->closing = true;
    worker->loop = nullptr;
    worker->cancelAll();
    for (int turn = 0; turn < kWindUpTurns && !worker->inFlight.empty(); ++turn) {
        QCoreApplication::sendPostedEvents();
    }
    // Work that still did not end is abandoned: what it holds goes back.
    SocketBudget::instance().releaseThread();
    worker->context = nullptr;
    context.reset();
}

AppIsolate::AppIsolate(QString name)
    : _name(std::move(name)),
      _channel(std::make_shared<Channel>()),
      _main(std::make_shared<MainState>()),
      _worker(std::make_shared<WorkerState>()),
      _inbox(std::make_shared<Inbox>()) {
    reapRetired();
    _receiver = new QObject();
    _channel->receiver = _receiver;
    _channel->main = _main;
    _worker->channel = _channel;
    // Its descriptors are kept from the device sockets before they are opened.
    DescriptorReserve::instance().workerStarted();
    std::unique_ptr<QAbstractEventDispatcher> dispatcher;
#if defined(Q_OS_LINUX)
    try {
        // A worker holds hundreds of sockets: waking must not cost all of them.
        dispatcher = std::make_unique<EpollEventDispatcher>();
    } catch (const std::system_error& error) {
        DescriptorReserve::instance().workerEnded();
        releaseReceiver();
        throw AppException(startFailure(_name, causeOf(error.code().value())));
    }
#endif
    _thread.reset(QThread::create([worker = _worker, inbox = _inbox]() { runThread(worker, inbox); }));
    _thread->setObjectName(_name);
    if (dispatcher) _thread->setEventDispatcher(dispatcher.release());
    _thread->start();
    if (!_thread->isRunning() && !_thread->isFinished()) {
        _thread.reset();
        DescriptorReserve::instance().workerEnded();
        releaseReceiver();
        throw AppException(startFailure(_name, QStringLiteral("no thread could be started")));
    }
}

AppIsolate::~AppIsolate() { kill(); }

bool AppIsolate::isRunning() const {
    if (_closed) return false;
    QMutexLocker lock(&_inbox->mutex);
    return !_inbox->ended;
}

void AppIsolate::addTask(const QString& identifier, WorkItem function) {
    if (!function) throw std::invalid_argument("The function is empty");
    if (_closed) throw std::runtime_error("The worker is not running");
    QMutexLocker lock(&_inbox->mutex);
    if (_inbox->ended) throw std::runtime_error("The worker is not running");
    _inbox->items.emplace_back(identifier, std::move(function));
    // A drain on its way takes it, and so does a worker that has not started yet.
    if (_inbox->drainPosted || _inbox->context == nullptr) return;
    if (!_inbox->postDrain(_worker)) {
        _inbox->items.pop_back();
        throw std::runtime_error("The function could not be posted to the worker");
    }
    _inbox->drainPosted = true;
}

void AppIsolate::cancelTask(const QString& identifier) {
    if (_closed) return;
    QMutexLocker lock(&_inbox->mutex);
    if (_inbox->context == nullptr) {
        // Not started (or ended): the function never runs.
        std::erase_if(_inbox->items, [&identifier](const auto& item) { return item.first == identifier; });
        return;
    }
    _inbox->post([worker = _worker, identifier]() { worker->cancel(identifier); });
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
    QMutexLocker lock(&_inbox->mutex);
    _inbox->closed = true;
    // A worker that has not started yet sees the flag and does not run its loop.
    if (_inbox->context == nullptr) return;
    _inbox->post([worker = _worker]() {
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
    });
}

void AppIsolate::kill() {
    if (_killed) return;
    close();
    _killed = true;
    if (_thread) {
        _thread->wait();
        _thread.reset();
        DescriptorReserve::instance().workerEnded();
    }
    releaseReceiver();
}

void AppIsolate::retire() {
    if (_killed) return;
    close();
    _killed = true;
    if (_thread) {
        QThread* thread = _thread.get();
        Retired::threads().push_back(std::move(_thread));
        // Joined from the main loop once it has ended, or by joinRetired().
        if (auto* app = QCoreApplication::instance()) {
            QObject::connect(thread, &QThread::finished, app, [] { reapRetired(); }, Qt::QueuedConnection);
        }
    }
    releaseReceiver();
}

void AppIsolate::reapRetired() {
    auto& threads = Retired::threads();
    for (auto it = threads.begin(); it != threads.end();) {
        if ((*it)->isFinished()) {
            (*it)->wait();
            it = threads.erase(it);
            DescriptorReserve::instance().workerEnded();
        } else {
            ++it;
        }
    }
}

void AppIsolate::joinRetired() {
    auto threads = std::move(Retired::threads());
    Retired::threads().clear();
    for (auto& thread : threads) {
        thread->wait();
        thread.reset();
        DescriptorReserve::instance().workerEnded();
    }
}

int AppIsolate::retiredCount() { return static_cast<int>(Retired::threads().size()); }

void AppIsolate::releaseReceiver() {
    if (_receiver != nullptr) {
        // Its queued messages may be in delivery right now.
        _receiver->deleteLater();
        _receiver = nullptr;
    }
}
