/*
 * Tests IsolateService, the pool of worker threads that runs coroutine jobs given to runIsolated
 * and returns their results or exceptions to the caller. Each test builds the pool from settings.
 * start initialises settings, logging and the pool in that order, with a given worker count and
 * task timeout; publish saves new settings to the running service; TearDown disposes the pool and
 * resets logging. Jobs get a WorkerContext whose cancel signal and callback link them to the
 * caller, and pause is the cancellable wait most jobs use. The tests cover worker turns and task
 * ids, results and exceptions, timeouts, pool rebuilds on a worker-count change, callbacks and
 * dispose.
 */
#include <gtest/gtest.h>

#include <QCoroTask>
#include <QHostAddress>
#include <QRegularExpression>
#include <QSemaphore>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <QVariant>

#include <any>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <thread>
#include <vector>

#include "tests/support/test_support.h"
#include "toolkit_services/exceptions/app_exception.h"
#include "toolkit_services/models/settings/app_settings.h"
#include "toolkit_services/services/isolate_service/isolate_service.h"
#include "toolkit_services/services/isolate_service/isolated_callback.h"
#include "toolkit_services/services/logging_service/logging_service.h"
#include "toolkit_services/services/settings_service/settings_service.h"
#include "toolkit_services/util/cancel_signal.h"
#include "toolkit_services/util/completer.h"

using namespace std::chrono_literals;
using test_support::runTask;
using test_support::spinUntil;

namespace {

// A job in the form runIsolated takes: given the worker's context, it returns a task for R.
template <typename R>
using Job = std::function<QCoro::Task<R>(WorkerContext)>;

// Default settings with only the isolate part (worker count, timeout in seconds) and the logging
// part replaced.
AppSettings poolSettingsWith(int64_t workers, double timeoutSeconds) {
    LoggingSettings logging = LoggingSettings::defaults().copyWith(1000, LogLevel::off, std::nullopt,
                                                                   LogLevel::all);
    return AppSettings::defaults().copyWith(
        std::nullopt, std::nullopt,
        IsolateSettings::defaults().copyWith(workers, timeoutSeconds), std::nullopt, std::nullopt,
        logging);
}

// On the worker: waits for the time or the cancel signal; true when cancelled.
QCoro::Task<bool> pause(std::shared_ptr<CancelSignal> cancel, std::chrono::milliseconds time) {
    Completer<bool> done;
    // The timer is created on the worker thread with no parent. It is deleted with deleteLater
    // after the await, whether the timeout or the cancel ended the wait.
    auto* timer = new QTimer();
    timer->setSingleShot(true);
    QObject::connect(timer, &QTimer::timeout, timer, [done]() mutable { done.complete(false); });
    // The completer is copied into both lambdas. The result is false when the timer ends the wait
    // and true when the cancel does. The registration lives until the coroutine ends.
    CancelRegistration registration(cancel, [done]() mutable { done.complete(true); });
    timer->start(time);
    const bool cancelled = co_await done.future();
    timer->deleteLater();
    co_return cancelled;
}

// Counts the cancels that reached the worker.
Job<int> pausingJob(std::chrono::milliseconds time, int result,
                    std::shared_ptr<std::atomic<int>> cancels = nullptr,
                    std::shared_ptr<std::atomic<int>> started = nullptr) {
    // started counts the jobs that reached a worker, and cancels counts those whose pause a cancel
    // cut short. The job returns its result even after a cancel.
    return [time, result, cancels, started](WorkerContext context) -> QCoro::Task<int> {
        if (started) ++*started;
        const bool cancelled = co_await pause(context.cancel, time);
        if (cancelled && cancels) ++*cancels;
        co_return result;
    };
}

Job<quintptr> threadJob() {
    return [](WorkerContext) -> QCoro::Task<quintptr> {
        // Returns the identity of the thread that ran the job, so tests can tell which worker ran
        // it.
        co_return reinterpret_cast<quintptr>(QThread::currentThread());
    };
}

// The text of a failed task: "<kind>:<message>", or "value:<value>".
template <typename T>
QString outcomeOf(QCoro::Task<T> task) {
    // Runs the task for up to 60 s, and a void task yields "done". The catch clauses are tried in
    // order; any other exception type propagates and fails the test.
    try {
        if constexpr (std::is_void_v<T>) {
            runTask(std::move(task), 60s);
            return QStringLiteral("done");
        } else {
            // The value becomes text through QVariant, so T must be a type QVariant can turn into
            // a string.
            return QStringLiteral("value:") + QVariant::fromValue(runTask(std::move(task), 60s)).toString();
        }
    } catch (const AppException& e) {
        return QStringLiteral("AppException:") + e.message();
    } catch (const std::runtime_error& e) {
        return QStringLiteral("runtime_error:") + QString::fromUtf8(e.what());
    } catch (int code) {
        return QStringLiteral("int:") + QString::number(code);
    }
}

// Reads the size of collected at the moment work finishes, showing how many callback values had
// arrived before the result did.
QCoro::Task<std::size_t> sizeWhenDone(QCoro::Task<int> work, const std::vector<int>& collected) {
    co_await std::move(work);
    co_return collected.size();
}

class IsolateServiceTest : public ::testing::Test {
protected:
    // The order matters. Logging is reset first, the settings service is initialised before the
    // logging service that is given it, and the pool comes last.
    void start(int64_t workers, double timeoutSeconds) {
        LoggingService::resetForTesting();
        SettingsService::initialize(poolSettingsWith(workers, timeoutSeconds));
        LoggingService::initialize(SettingsService::instance(), false);
        IsolateService::initialize();
        ASSERT_NE(IsolateService::instance(), nullptr);
    }

    void TearDown() override {
        IsolateService::dispose();
        LoggingService::resetForTesting();
    }

    static IsolateService& pool() { return *IsolateService::instance(); }

    // Saves settings to the running service. The tests expect a new worker count to rebuild the
    // pool and any other change to leave it as it is.
    static void publish(int64_t workers, double timeoutSeconds) {
        SettingsService::instance()->saveSettings(poolSettingsWith(workers, timeoutSeconds));
    }

    // Collects the text of each warning record held in memory; returns an empty list when no
    // logging service exists.
    static QStringList warnings() {
        QStringList texts;
        if (auto* logging = LoggingService::instance()) {
            for (const auto& record : logging->memoryEvents()) {
                if (record.level == LogLevel::warning) texts << record.message.message;
            }
        }
        return texts;
    }
};

// Task ids as the tests expect them: the worker index as digits, a dash, then 16 characters. Group
// 1 captures the index.
const QRegularExpression idPattern(QStringLiteral("^(\\d+)-[Y-y]{16}$"));

TEST_F(IsolateServiceTest, RunsInStrictTurnOnWorkerThreadsWithWellFormedIds) {
    start(2, 5);
    ASSERT_EQ(pool().workerCount(), 2);
    std::vector<QString> ids;
    std::vector<QCoro::Task<quintptr>> runs;
    for (int i = 0; i < 4; ++i) {
        runs.push_back(pool().runIsolated<quintptr>(threadJob()));
        // lastTaskId is read right after each call, before the next call replaces it.
        ids.push_back(pool().lastTaskId());
    }
    std::vector<quintptr> threads;
    for (auto& run : runs) threads.push_back(runTask(std::move(run)));

    for (int i = 0; i < 4; ++i) {
        const auto match = idPattern.match(ids[i]);
        ASSERT_TRUE(match.hasMatch()) << ids[i].toStdString();
        // Runs 0 to 3 go to workers 0, 1, 0, 1, which the thread checks below confirm.
        EXPECT_EQ(match.captured(1), QString::number(i % 2));
    }
    const auto mainThread = reinterpret_cast<quintptr>(QThread::currentThread());
    EXPECT_EQ(threads[0], threads[2]);
    EXPECT_EQ(threads[1], threads[3]);
    EXPECT_NE(threads[0], threads[1]);
    EXPECT_NE(threads[0], mainThread);
    EXPECT_NE(threads[1], mainThread);
    EXPECT_EQ(pool().pendingCount(), 0);
}

TEST_F(IsolateServiceTest, ResultsAndErrorsComeBackToTheCaller) {
    start(2, 5);
    struct Case {
        const char* name;
        Job<QString> job;
        QString expected;
    };
    const std::vector<Case> cases = {
        {"value", [](WorkerContext) -> QCoro::Task<QString> { co_return QStringLiteral("ok"); },
         "value:ok"},
        {"value after waiting",
         [](WorkerContext c) -> QCoro::Task<QString> {
             co_await pause(c.cancel, 10ms);
             co_return QStringLiteral("late");
         },
         "value:late"},
        {"AppException",
         [](WorkerContext) -> QCoro::Task<QString> {
             // Throws before any await; the exception must still arrive as the task's failure. The
             // co_return after it is never reached and only makes the lambda a coroutine.
             throw AppException(QStringLiteral("boom"));
             co_return QString();
         },
         "AppException:boom"},
        {"std exception after waiting",
         [](WorkerContext c) -> QCoro::Task<QString> {
             co_await pause(c.cancel, 5ms);
             throw std::runtime_error("plain");
         },
         "runtime_error:plain"},
        {"non-std exception",
         [](WorkerContext) -> QCoro::Task<QString> {
             // A thrown int is not a std::exception, yet outcomeOf's catch (int) must see it
             // arrive unchanged.
             throw 42;
             co_return QString();
         },
         "int:42"},
    };
    for (const auto& c : cases) {
        // Each case is awaited before the next one starts, so a failing case leaves no pending
        // task behind.
        EXPECT_EQ(outcomeOf(pool().runIsolated<QString>(c.job)), c.expected) << c.name;
    }
    auto counter = std::make_shared<std::atomic<int>>(0);
    EXPECT_EQ(outcomeOf(pool().runIsolated<void>([counter](WorkerContext) -> QCoro::Task<void> {
                  ++*counter;
                  co_return;
              })),
              "done");
    EXPECT_EQ(counter->load(), 1);
    EXPECT_EQ(pool().pendingCount(), 0);
    // A worker survives the failures of its functions.
    EXPECT_EQ(outcomeOf(pool().runIsolated<QString>(cases[0].job)), "value:ok");
}

TEST_F(IsolateServiceTest, SilentPeerTimesOutAbortsItsIoAndBlocksNothing) {
    // Long enough for the connection and the other work to happen first, even
    // on a busy machine.
    start(2, 10.0);
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress(QStringLiteral("127.0.0.1")), 0));
    std::vector<QTcpSocket*> accepted;  // owned by the server
    QObject::connect(&server, &QTcpServer::newConnection, [&] {
        while (auto* socket = server.nextPendingConnection()) accepted.push_back(socket);
    });
    const quint16 port = server.serverPort();

    // Connects, sends a request and waits for an answer that never comes.
    Job<QString> silent = [port](WorkerContext context) -> QCoro::Task<QString> {
        // The socket lives on the worker thread. Its signals complete done, and the cancel
        // registration both completes done and aborts the socket, so a timeout frees the job
        // without waiting for the peer.
        auto* socket = new QTcpSocket();
        Completer<QString> done;
        QObject::connect(socket, &QTcpSocket::readyRead, socket,
                         [done]() mutable { done.complete(QStringLiteral("answered")); });
        QObject::connect(socket, &QAbstractSocket::errorOccurred, socket,
                         [done]() mutable { done.complete(QStringLiteral("error")); });
        QObject::connect(socket, &QAbstractSocket::connected, socket,
                         [socket]() { socket->write("{\"command\":\"summary\"}"); });
        CancelRegistration registration(context.cancel, [socket, done]() mutable {
            done.complete(QStringLiteral("aborted"));
            socket->abort();
        });
        socket->connectToHost(QHostAddress(QStringLiteral("127.0.0.1")), port);
        const QString outcome = co_await done.future();
        socket->deleteLater();
        co_return outcome;
    };

    auto waiting = pool().runIsolated<QString>(silent);
    const QString silentId = pool().lastTaskId();
    // Waits until the server has accepted the worker's connection, so the timeout later hits a job
    // that is waiting on a live socket.
    ASSERT_TRUE(spinUntil([&] { return !accepted.empty(); }));

    // Both workers, the silent one's included, keep working meanwhile.
    std::vector<QCoro::Task<int>> others;
    // Six quick jobs take turns on both workers, including the one whose silent job is pending.
    // This shows that a job waiting on I/O does not hold its worker's thread.
    for (int i = 0; i < 6; ++i) {
        others.push_back(pool().runIsolated<int>([i](WorkerContext) -> QCoro::Task<int> { co_return i; }));
    }
    for (int i = 0; i < 6; ++i) EXPECT_EQ(runTask(std::move(others[i])), i);
    // After the quick jobs only the silent one is still pending.
    EXPECT_EQ(pool().pendingCount(), 1);

    // Ends through the pool's 10 s timeout, not through any answer from the peer.
    EXPECT_EQ(outcomeOf(std::move(waiting)), "AppException:Isolated task timeout reached");
    EXPECT_EQ(pool().pendingCount(), 0);
    ASSERT_EQ(accepted.size(), 1u);
    QTcpSocket* peer = accepted.front();
    // The peer seeing the connection close proves that the cancel reached the worker and aborted
    // its socket.
    EXPECT_TRUE(spinUntil([&] { return peer->state() == QAbstractSocket::UnconnectedState; }, 5s))
        << "the cancel did not abort the worker's socket";
    // After the timeout, the worker's late answer finds no completer for its id, and the pool logs
    // a warning for that as well as for the timeout itself.
    const QString notFound = QStringLiteral("Completer for task \"") + silentId + QStringLiteral("\" not found");
    EXPECT_TRUE(spinUntil([&] { return warnings().contains(notFound); }, 5s));
    EXPECT_TRUE(warnings().contains(QStringLiteral("Task timeout reached. Task id: ") + silentId));
}

TEST_F(IsolateServiceTest, WorkerCountChangeRebuildsAndKillsPendingWork) {
    start(2, 5);
    auto cancels = std::make_shared<std::atomic<int>>(0);
    auto started = std::make_shared<std::atomic<int>>(0);
    // Both jobs pause for 20 s, far beyond this test, so they are still pending when the pool is
    // replaced.
    auto first = pool().runIsolated<int>(pausingJob(20s, 1, cancels, started));
    auto second = pool().runIsolated<int>(pausingJob(20s, 2, cancels, started));
    // The next run would go to worker 0 of this pool anyway: move it on.
    auto third = pool().runIsolated<int>(pausingJob(1ms, 3));
    EXPECT_EQ(runTask(std::move(third)), 3);
    // After three runs on two workers, the next turn is worker 1; the new pool must start again at
    // 0.
    ASSERT_EQ(pool().nextWorkerIndex(), 1);
    // Both are in flight on their workers (a busy machine may start them late).
    ASSERT_TRUE(spinUntil([&] { return started->load() == 2; }, 10s));

    // A new worker count replaces the pool. Pending work fails at once with "Isolate killed", and
    // the jobs on the old workers get their cancel.
    publish(3, 5);

    ASSERT_NE(IsolateService::instance(), nullptr);
    EXPECT_EQ(pool().workerCount(), 3);
    EXPECT_EQ(pool().pendingCount(), 0);
    EXPECT_EQ(outcomeOf(std::move(first)), "AppException:Isolate killed");
    EXPECT_EQ(outcomeOf(std::move(second)), "AppException:Isolate killed");
    // The old workers were stopped: their work sees its cancel (they end on their own).
    EXPECT_TRUE(spinUntil([&] { return cancels->load() >= 2; }, 10s));
    // Exactly two cancels: the third job had already finished and was not cancelled.
    EXPECT_EQ(cancels->load(), 2);

    auto next = pool().runIsolated<int>(pausingJob(1ms, 4));
    // The new pool starts its turns at worker 0.
    EXPECT_TRUE(pool().lastTaskId().startsWith(QStringLiteral("0-")));
    EXPECT_EQ(runTask(std::move(next)), 4);
}

TEST_F(IsolateServiceTest, WorkerCountChangeDoesNotWaitForABusyWorker) {
    start(1, 60);
    auto gate = std::make_shared<QSemaphore>(0);
    auto started = std::make_shared<std::atomic<bool>>(false);
    auto released = std::make_shared<std::atomic<bool>>(false);
    auto finished = std::make_shared<std::atomic<bool>>(false);
    // A synchronous call that ignores its cancel and holds its thread until released.
    auto blocked = pool().runIsolated<int>([gate, started, released, finished](WorkerContext) -> QCoro::Task<int> {
        *started = true;
        *released = gate->tryAcquire(1, 30000);
        *finished = true;
        co_return 1;
    });
    // started makes sure the job holds the worker's thread before the settings change.
    ASSERT_TRUE(spinUntil([&] { return started->load(); }, 10s));

    publish(2, 60);
    // The save came back while the old worker was still held.
    EXPECT_FALSE(finished->load());
    // Released only after the save returned, so the save could not have waited for this job. The
    // job then finishes on the old thread, which the new pool no longer uses.
    gate->release();

    // The caller hears of the kill without waiting for the job's own result of 1.
    EXPECT_EQ(outcomeOf(std::move(blocked)), "AppException:Isolate killed");
    ASSERT_EQ(pool().workerCount(), 2);
    EXPECT_EQ(runTask(pool().runIsolated<int>(pausingJob(1ms, 2))), 2);
    EXPECT_TRUE(spinUntil([&] { return finished->load(); }, 10s));
    EXPECT_TRUE(released->load());
    test_support::spinFor(50ms);  // the old thread's deferred deletion
}

TEST_F(IsolateServiceTest, OtherSettingsChangesLeaveThePoolAlone) {
    start(2, 5);
    IsolateService* before = IsolateService::instance();
    auto pending = pool().runIsolated<int>(pausingJob(300ms, 7));
    const QString pendingId = pool().lastTaskId();

    publish(2, 0.1);  // only the timeout

    // Same instance, worker count, pending task and next index: the pool was not rebuilt.
    EXPECT_EQ(IsolateService::instance(), before);
    EXPECT_EQ(pool().workerCount(), 2);
    EXPECT_EQ(pool().pendingCount(), 1);
    EXPECT_EQ(pool().nextWorkerIndex(), 1);
    // Work already pending keeps the timeout it was armed with.
    EXPECT_EQ(runTask(std::move(pending)), 7);
    // The pending job's 300 ms pause outlasts the new 0.1 s timeout, yet no timeout warning
    // appears for it.
    EXPECT_FALSE(warnings().contains(QStringLiteral("Task timeout reached. Task id: ") + pendingId));
    // New work uses the new one.
    EXPECT_EQ(outcomeOf(pool().runIsolated<int>(pausingJob(20s, 8))),
              "AppException:Isolated task timeout reached");
}

TEST_F(IsolateServiceTest, WorkerCountBelowOneStillGivesOneWorker) {
    // Worker counts of 0 and -3 must each clamp to one worker.
    for (const int64_t workers : {int64_t{0}, int64_t{-3}}) {
        start(workers, 5);
        EXPECT_EQ(pool().workerCount(), 1) << workers;
        auto pending = pool().runIsolated<int>(pausingJob(100ms, 5));
        EXPECT_TRUE(pool().lastTaskId().startsWith(QStringLiteral("0-")));
        // The same number again (or its clamped form) is no change of the count.
        IsolateService* before = IsolateService::instance();
        publish(workers, 5);
        publish(1, 5);
        EXPECT_EQ(IsolateService::instance(), before);
        // Still 0: with one worker the turn wraps back to the same worker, and no rebuild reset
        // it.
        EXPECT_EQ(pool().nextWorkerIndex(), 0);
        EXPECT_EQ(runTask(std::move(pending)), 5) << workers;
        // Disposed inside the loop so the next start builds a fresh pool; TearDown disposes again
        // at the end.
        IsolateService::dispose();
    }
}

TEST_F(IsolateServiceTest, CallbackValuesArriveInOrderBeforeTheResult) {
    start(2, 5);
    std::vector<int> collected;
    // Values of any other type than int are dropped, as the QString sent at 100 shows.
    IsolatedCallback<int> progress([&collected](const int& value) { collected.push_back(value); });
    Job<int> job = [](WorkerContext context) -> QCoro::Task<int> {
        for (int i = 0; i < 200; ++i) {
            // 200 values, with a pause after the 101st, so some values are sent before the job
            // waits and some after it.
            context.callback(std::any(i));
            if (i == 100) {
                context.callback(std::any(QStringLiteral("not an int")));  // ignored
                co_await pause(context.cancel, 5ms);
            }
        }
        co_return 200;
    };
    // sizeWhenDone reads the count as soon as the result arrives, and all 200 values must already
    // be in.
    const std::size_t sizeAtResult =
        runTask(sizeWhenDone(pool().runIsolated<int>(job, progress.sendPort()), collected));
    EXPECT_EQ(sizeAtResult, 200u);
    std::vector<int> expected(200);
    for (int i = 0; i < 200; ++i) expected[i] = i;
    EXPECT_EQ(collected, expected);

    // A disposed callback drops what still comes; the result still arrives.
    collected.clear();
    // After dispose, the job can still send through the port, but nothing reaches collected.
    progress.dispose();
    EXPECT_EQ(runTask(pool().runIsolated<int>(job, progress.sendPort())), 200);
    EXPECT_TRUE(collected.empty());
    EXPECT_EQ(pool().pendingCount(), 0);
}

TEST_F(IsolateServiceTest, ACallbackThatThrowsLosesNothingElse) {
    start(1, 5);
    std::vector<int> collected;
    IsolatedCallback<int> progress([&collected](const int& value) {
        collected.push_back(value);
        // The receiver throws on 1, yet 2 still arrives and the result 7 still comes back.
        if (value == 1) throw std::runtime_error("receiver failed");
    });
    Job<int> job = [](WorkerContext context) -> QCoro::Task<int> {
        for (int i = 0; i < 3; ++i) context.callback(std::any(i));
        co_return 7;
    };
    EXPECT_EQ(runTask(pool().runIsolated<int>(job, progress.sendPort())), 7);
    EXPECT_EQ(collected, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(pool().pendingCount(), 0);
}

TEST_F(IsolateServiceTest, ManyConcurrentItemsOverTwoWorkersAllComplete) {
    start(2, 10);
    constexpr int count = 1000;
    std::vector<QCoro::Task<int>> runs;
    int onWorkerZero = 0;
    for (int i = 0; i < count; ++i) {
        // Pauses of 0 to 19 ms mix up the finishing order. Summing the results makes order
        // irrelevant: 0 + 1 + ... + 999 = 999 * 1000 / 2 = 499500.
        runs.push_back(pool().runIsolated<int>(pausingJob(std::chrono::milliseconds(i % 20), i)));
        onWorkerZero += pool().lastTaskId().startsWith(QStringLiteral("0-")) ? 1 : 0;
    }
    // Strict turns over two workers put exactly 500 of the 1000 jobs on worker 0.
    EXPECT_EQ(onWorkerZero, count / 2);
    long long sum = 0;
    for (auto& run : runs) sum += runTask(std::move(run), 20s);
    EXPECT_EQ(sum, static_cast<long long>(count) * (count - 1) / 2);
    EXPECT_EQ(pool().pendingCount(), 0);
}

TEST_F(IsolateServiceTest, WorkThatCannotBeSentFailsAtOnce) {
    start(2, 5);
    // An empty std::function cannot be sent. The task fails at once and is never counted as
    // pending, yet it still uses up a turn, as nextWorkerIndex 1 shows.
    auto failed = pool().runIsolated<int>(Job<int>());
    const QString id = pool().lastTaskId();
    EXPECT_EQ(pool().pendingCount(), 0);
    EXPECT_EQ(pool().nextWorkerIndex(), 1);
    try {
        runTask(std::move(failed));
        ADD_FAILURE() << "no error";
    } catch (const AppException& e) {
        EXPECT_EQ(e.message(), "Task is not properly configured");
        // The AppException carries the underlying error as its inner error.
        EXPECT_TRUE(e.innerError());
    }
    EXPECT_TRUE(warnings().contains(QStringLiteral("Task is not properly configured: ") + id +
                                    QStringLiteral(". Error: The function is empty")));
}

TEST_F(IsolateServiceTest, DisposeKillsPendingWorkAndLateMessagesReachNoNewPool) {
    start(2, 5);
    // Ignores its cancel and answers during the workers' close grace.
    Job<int> stubborn = [](WorkerContext) -> QCoro::Task<int> {
        // Pauses under a cancel signal of its own, so the pool's cancel never reaches this wait.
        co_await pause(CancelSignal::create(), 100ms);
        co_return 1;
    };
    auto pending = pool().runIsolated<int>(stubborn);
    auto progressing = pool().runIsolated<int>(pausingJob(20s, 2));

    IsolateService::dispose();
    EXPECT_EQ(IsolateService::instance(), nullptr);
    // A second dispose with no pool must do nothing and throw nothing.
    IsolateService::dispose();  // no pool: nothing
    EXPECT_EQ(outcomeOf(std::move(pending)), "AppException:Isolate killed");
    EXPECT_EQ(outcomeOf(std::move(progressing)), "AppException:Isolate killed");

    // A new pool after dispose. No warning about a missing completer may appear, so the old
    // workers' late answers did not reach this pool.
    IsolateService::initialize();
    ASSERT_NE(IsolateService::instance(), nullptr);
    EXPECT_EQ(runTask(pool().runIsolated<int>(pausingJob(150ms, 3))), 3);
    for (const auto& text : warnings()) {
        EXPECT_FALSE(text.startsWith(QStringLiteral("Completer for task"))) << text.toStdString();
    }
}

// No worker runs once dispose() has returned, not even one that a call
// ignoring its cancel holds (as a native library call may), nor one of a
// pool that a worker-count change replaced.
TEST_F(IsolateServiceTest, DisposeJoinsEveryWorkerEvenABlockedOneAndThoseOfReplacedPools) {
    start(1, 5);
    auto gate = std::make_shared<QSemaphore>(0);
    auto started = std::make_shared<std::atomic<bool>>(false);
    auto finished = std::make_shared<std::atomic<bool>>(false);
    // Holds its thread until released, whatever its cancel says.
    auto blocked = pool().runIsolated<int>([gate, started, finished](WorkerContext) -> QCoro::Task<int> {
        *started = true;
        // Blocks the worker thread synchronously for up to 30 s, whatever its cancel says.
        gate->tryAcquire(1, 30000);
        *finished = true;
        co_return 1;
    });
    ASSERT_TRUE(spinUntil([&] { return started->load(); }));
    // The blocked worker's pool is replaced; its thread goes on.
    publish(2, 5);
    EXPECT_FALSE(finished->load());
    // Three live threads: the new pool's two and the blocked one from the replaced pool.
    EXPECT_EQ(IsolateService::liveWorkerThreads(), 3);

    // Released while dispose() waits for it (or before, on a slow machine).
    std::thread releaser([gate] {
        std::this_thread::sleep_for(200ms);
        gate->release();
    });
    // dispose joins every worker thread, so it returns only after the releaser lets the blocked
    // job finish; finished is then true.
    IsolateService::dispose();
    releaser.join();
    EXPECT_TRUE(finished->load());
    EXPECT_EQ(IsolateService::liveWorkerThreads(), 0);
    EXPECT_EQ(outcomeOf(std::move(blocked)), "AppException:Isolate killed");

    IsolateService::initialize();
    // The pool works again after a dispose that had to join a blocked thread.
    EXPECT_EQ(runTask(pool().runIsolated<int>(pausingJob(1ms, 2))), 2);
    for (const auto& text : warnings()) {
        EXPECT_FALSE(text.startsWith(QStringLiteral("Completer for task"))) << text.toStdString();
    }
}

}  // namespace
