#pragma once

#include <QCoroTask>
#include <QString>
#include <QThread>

#include <any>
#include <chrono>
#include <functional>
#include <memory>

#include "toolkit_services/services/isolate_service/isolate_message.h"
#include "toolkit_services/services/isolate_service/worker_context.h"
#include "toolkit_services/util/stream_subscription.h"

class QObject;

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

    // How long the worker lets cancelled functions wind up after close()
    // while its loop still waits for I/O; what is left then resumes from its
    // posted events before the thread ends, and whatever is still held after
    // that goes back to the socket budget.
    static constexpr std::chrono::milliseconds closeGrace{250};

    // Starts the worker without waiting for it: work sent before it has
    // started waits and runs once it has. Throws AppException when it cannot
    // be started (its epoll set, its wake-up or its thread), naming the
    // open-files limit when that is the cause.
    explicit AppIsolate(QString name);
    AppIsolate(const AppIsolate&) = delete;
    AppIsolate& operator=(const AppIsolate&) = delete;
    // Closes and joins the worker when that has not happened yet.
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

    // close(), then waits for the thread to end (join).
    void kill();

    // close(), and hands the thread to the retired workers: it ends on its
    // own, without being waited for here; joinRetired() waits for it.
    void retire();

    // Waits for the thread of every retired worker to end. Main thread.
    static void joinRetired();
    // Retired workers whose thread has not been joined yet. Main thread.
    static int retiredCount();

private:
    struct Channel;
    struct Inbox;
    struct MainState;
    struct WorkerState;
    struct Retired;

    static QCoro::Task<void> runJob(std::shared_ptr<WorkerState> state, QString id, WorkItem function);
    static void runThread(const std::shared_ptr<WorkerState>& worker, const std::shared_ptr<Inbox>& inbox);
    // Joins and deletes the retired threads that have ended.
    static void reapRetired();
    void releaseReceiver();

    QString _name;
    std::shared_ptr<Channel> _channel;
    std::shared_ptr<MainState> _main;
    std::shared_ptr<WorkerState> _worker;
    std::shared_ptr<Inbox> _inbox;
    std::unique_ptr<QThread> _thread;
    QObject* _receiver = nullptr; // lives in the main thread
    bool _closed = false;
    bool _killed = false;
};
