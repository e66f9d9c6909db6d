#pragma once

#include <QCoroTask>
#include <QString>

#include <any>
#include <chrono>
#include <functional>
#include <memory>

#include "toolkit_services/services/isolate_service/isolate_message.h"
#include "toolkit_services/services/isolate_service/worker_context.h"
#include "toolkit_services/util/stream_subscription.h"

class QObject;
class QThread;

// One worker: a thread with its own event loop and a context object created
// inside that thread. Work goes in as a value and runs there as a coroutine,
// so one worker has many functions in flight. Everything a function sends
// back (callback values, then its result or error) reaches the listeners on
// the main thread, in the order sent. Construct, use and destroy on the main
// thread.
class AppIsolate {
public:
    // A function to run on the worker; captures copies only.
    using WorkItem = std::function<QCoro::Task<std::any>(WorkerContext)>;

    // How long the worker lets cancelled functions wind up after close().
    static constexpr std::chrono::milliseconds closeGrace{250};
    // How long kill() waits for the thread to end before leaving it to end
    // on its own (3 s; settable for tests).
    static std::chrono::milliseconds joinTimeout();
    static void setJoinTimeout(std::chrono::milliseconds timeout);

    // Starts the worker without waiting for it: work sent before it has
    // started waits and runs once it has.
    explicit AppIsolate(QString name);
    AppIsolate(const AppIsolate&) = delete;
    AppIsolate& operator=(const AppIsolate&) = delete;
    // Closes and kills the worker when that has not happened yet.
    ~AppIsolate();

    const QString& name() const { return _name; }
    // True while the worker takes work (started, not closed).
    bool isRunning() const;

    // Sends the function to the worker under the identifier. Throws when it
    // cannot be sent (empty function, worker not running, posting failed).
    void addTask(const QString& identifier, WorkItem function);

    // Fires, on the worker, the cancel signal of the function running under
    // the identifier. Nothing when it is not running or the worker is closed.
    void cancelTask(const QString& identifier);

    // Subscribes to the messages of this worker (main thread).
    [[nodiscard]] StreamSubscription listen(std::function<void(const IsolateMessage&)> handler);

    // Stops delivery of further messages and tells the worker to stop taking
    // work: it fires the cancel signal of every function in flight and ends
    // its loop when they have ended (at most closeGrace later).
    void close();

    // close(), then waits for the thread to end (at most joinTimeout). A thread
    // that does not end in time is left to end on its own and is deleted then.
    void kill();

    // close(), and leaves the thread to end on its own (it is deleted then);
    // does not wait for it.
    void release();

private:
    struct Channel;
    struct Inbox;
    struct MainState;
    struct WorkerState;

    static QCoro::Task<void> runJob(std::shared_ptr<WorkerState> state, QString id, WorkItem function);
    static void runThread(const std::shared_ptr<WorkerState>& worker, const std::shared_ptr<Inbox>& inbox);
    // Deletes the thread once it has ended.
    static void deleteWhenFinished(QThread* thread);
    void releaseReceiver();

    QString _name;
    std::shared_ptr<Channel> _channel;
    std::shared_ptr<MainState> _main;
    std::shared_ptr<WorkerState> _worker;
    std::shared_ptr<Inbox> _inbox;
    QThread* _thread = nullptr;
    QObject* _receiver = nullptr; // lives in the main thread
    bool _closed = false;
    bool _killed = false;
};
