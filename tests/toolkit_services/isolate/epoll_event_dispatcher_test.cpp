/*
 * Tests EpollEventDispatcher by installing it on a QThread and driving that thread's event loop
 * from the test thread. The cases are timers firing in due order and then stopping, socket
 * notifiers on a socketpair, events posted from several threads at once, and a timer id reused
 * within a single timer pass. DispatcherThread starts the loop and blocks until the loop's context
 * object exists. Work reaches the loop as queued calls on that object, and results come back
 * through a Log whose mutex guards its entries and whose semaphore done signals that the condition
 * a test waits for has been met.
 */
#include <gtest/gtest.h>

#include <QEventLoop>
#include <QMetaObject>
#include <QSemaphore>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>
#include <QTimerEvent>

#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "toolkit_services/services/isolate_service/epoll_event_dispatcher.h"

using namespace std::chrono_literals;

namespace {

// A thread running an event loop on the epoll dispatcher.
class DispatcherThread {
public:
    // The lambda runs on the new thread. It publishes the loop and the context object before
    // releasing _ready, and destroys the context after exec returns, on the same thread that
    // created it.
    DispatcherThread() {
        _thread.reset(QThread::create([this] {
            QEventLoop loop;
            _loop = &loop;
            _context = std::make_unique<QObject>();
            _ready.release();
            loop.exec();
            _context.reset();
        }));
        // The dispatcher must be installed before start(), because Qt only takes a dispatcher for
        // a thread that has none yet.
        _thread->setEventDispatcher(new EpollEventDispatcher());
        _thread->start();
        // Blocks until the thread has set _loop and _context, so post() and context() never see
        // null.
        _ready.acquire();
    }
    ~DispatcherThread() {
        // The quit is queued to the context, so it runs on the loop's own thread; wait() then
        // joins that thread.
        QMetaObject::invokeMethod(_context.get(), [this] { _loop->quit(); }, Qt::QueuedConnection);
        _thread->wait();
    }

    // Runs fn on the thread (without waiting).
    void post(std::function<void()> fn) { QMetaObject::invokeMethod(_context.get(), std::move(fn), Qt::QueuedConnection); }
    // Parent for the timers and notifiers the tests create on the loop thread; it lives until exec
    // returns.
    QObject* context() const { return _context.get(); }

private:
    std::unique_ptr<QThread> _thread;
    QSemaphore _ready;
    QEventLoop* _loop = nullptr;
    std::unique_ptr<QObject> _context;
};

// Shared between the loop thread and the test thread. entries is only touched under mutex, and
// done is released once for each condition a test waits on.
struct Log {
    std::mutex mutex;
    std::vector<int> entries;
    QSemaphore done;
    void add(int value) {
        std::lock_guard lock(mutex);
        entries.push_back(value);
    }
};

TEST(EpollEventDispatcher, TimersFireInDueOrderAndStopWhenAsked) {
    DispatcherThread thread;
    auto log = std::make_shared<Log>();
    thread.post([log, context = thread.context()] {
        // The timers are started in the order 60, 20, 40 ms, so a log of 1, 2, 3 shows that they
        // fire in due order rather than in start order.
        QTimer::singleShot(60ms, context, [log] { log->add(3); });
        QTimer::singleShot(20ms, context, [log] { log->add(1); });
        QTimer::singleShot(40ms, context, [log] { log->add(2); });
        auto* repeating = new QTimer(context);
        // The counter lives on the heap so that every call of the lambda shares it. It is freed on
        // the third tick, after the timer is stopped, so no later tick can read it.
        auto* count = new int(0);
        QObject::connect(repeating, &QTimer::timeout, [log, repeating, count] {
            log->add(10 + (*count)++);
            if (*count == 3) {
                repeating->stop();
                delete count;
                log->done.release();
            }
        });
        // A 100 ms period puts the first tick after the 60 ms single shot, giving 1, 2, 3, 10, 11,
        // 12.
        repeating->start(100ms);
    });
    ASSERT_TRUE(log->done.tryAcquire(1, 10000));
    std::lock_guard lock(log->mutex);
    EXPECT_EQ(log->entries, (std::vector<int>{1, 2, 3, 10, 11, 12}));
}

TEST(EpollEventDispatcher, NotifiersFireWhileTheirSocketIsReadyAndNotOnceDisabled) {
    int pair[2];
    // A non-blocking pair: pair[0] is watched on the loop thread, and pair[1] is written from the
    // test thread.
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0, pair), 0);
    DispatcherThread thread;
    auto log = std::make_shared<Log>();
    auto reads = std::make_shared<std::atomic<int>>(0);
    thread.post([log, reads, fd = pair[0], context = thread.context()] {
        auto* notifier = new QSocketNotifier(fd, QSocketNotifier::Read, context);
        QObject::connect(notifier, &QSocketNotifier::activated, [log, reads, notifier, fd] {
            char byte = 0;
            // Reads one byte per activation, so with two bytes waiting the notifier must fire a
            // second time while data remains.
            if (::read(fd, &byte, 1) == 1) log->add(byte);
            if (++*reads == 2) {
                notifier->setEnabled(false);
                log->done.release();
            }
        });
        // This first release only tells the test the notifier exists, so the writes below come
        // after it is armed.
        log->done.release();
    });
    ASSERT_TRUE(log->done.tryAcquire(1, 10000));
    ASSERT_EQ(::write(pair[1], "ab", 2), 2);  // two bytes, one read per wake-up: two activations
    ASSERT_TRUE(log->done.tryAcquire(1, 10000));
    ASSERT_EQ(::write(pair[1], "c", 1), 1);   // disabled: never read
    // Gives a notifier that is wrongly still enabled time to fire on the third byte before the log
    // is checked.
    QThread::msleep(100);
    {
        std::lock_guard lock(log->mutex);
        EXPECT_EQ(log->entries, (std::vector<int>{'a', 'b'}));
    }
    EXPECT_EQ(reads->load(), 2);
    ::close(pair[0]);
    ::close(pair[1]);
}

TEST(EpollEventDispatcher, EventsPostedFromOtherThreadsWakeTheLoop) {
    DispatcherThread thread;
    auto log = std::make_shared<Log>();
    // 2000 posts from 4 senders, 500 each. The values s*1000+i stay distinct because i stays below
    // 500.
    constexpr int count = 2000;
    std::vector<std::thread> senders;
    for (int s = 0; s < 4; ++s) {
        senders.emplace_back([&thread, log, s] {
            for (int i = 0; i < count / 4; ++i) {
                thread.post([log, value = s * 1000 + i] {
                    log->add(value);
                    std::lock_guard lock(log->mutex);
                    // Posts run one at a time on the loop thread, so exactly one of them sees the
                    // size reach count and releases done.
                    if (log->entries.size() == count) log->done.release();
                });
            }
        });
    }
    for (auto& sender : senders) sender.join();
    ASSERT_TRUE(log->done.tryAcquire(1, 10000));
}

// Records its timer events; the first one to fire stops `stopped` and starts
// a long timer, which gets the id just freed.
class IdReusingTimers : public QObject {
public:
    explicit IdReusingTimers(std::shared_ptr<Log> log) : _log(std::move(log)) {}

    // Timer ids. first and stopped are both 0 ms timers; started is the 60 s timer begun in
    // first's event, and it is 0 until then.
    int first = 0;
    int stopped = 0;
    int started = 0;

protected:
    void timerEvent(QTimerEvent* event) override {
        // Logs -1 for the 60 s timer, 1 for first and 2 for any other id, so a log of just {1}
        // shows that neither stopped nor the reused id fired in that pass.
        _log->add(event->timerId() == started ? -1 : event->timerId() == first ? 1 : 2);
        // Only the first event of first does the swap; the check on started keeps a later event
        // from starting another timer.
        if (event->timerId() != first || started != 0) return;
        killTimer(first);
        killTimer(stopped);
        // Started right after stopped is killed, so it can take stopped's id; the test confirms
        // that it did before judging the log.
        started = startTimer(60s);
        // Seen once the pass that fired this one has ended.
        QMetaObject::invokeMethod(this, [log = _log] { log->done.release(); }, Qt::QueuedConnection);
    }

private:
    std::shared_ptr<Log> _log;
};

// A timer started by a timer event, with the id of a timer that was due in
// the same pass and has just been stopped, fires at its own time, not in
// that pass.
TEST(EpollEventDispatcher, ATimerGivenTheIdOfOneStoppedInTheSamePassFiresAtItsOwnTime) {
    DispatcherThread thread;
    auto log = std::make_shared<Log>();
    auto reused = std::make_shared<std::atomic<bool>>(false);
    thread.post([log, reused, context = thread.context()] {
        auto* timers = new IdReusingTimers(log);
        timers->setParent(context);
        // Both 0 ms timers are due in the same pass. Killing stopped inside first's event checks
        // that the dispatcher skips a timer stopped mid-pass, even once a new timer holds its id.
        timers->first = timers->startTimer(0ms);
        timers->stopped = timers->startTimer(0ms);
        timers->setObjectName(QStringLiteral("timers"));
    });
    ASSERT_TRUE(log->done.tryAcquire(1, 10000));
    // BlockingQueuedConnection runs the lambda on the loop thread and waits for it, so the timer
    // ids are read without a race. findChild locates the object by the name set above.
    QMetaObject::invokeMethod(
        thread.context(),
        [reused, context = thread.context()] {
            const auto* timers = static_cast<IdReusingTimers*>(context->findChild<QObject*>(QStringLiteral("timers")));
            *reused = timers != nullptr && timers->started == timers->stopped;
        },
        Qt::BlockingQueuedConnection);
    // Qt gives the id freed last to the next timer.
    ASSERT_TRUE(reused->load());
    // Only 1 may appear: stopped never fired, and the 60 s timer holding its id did not fire in
    // first's pass.
    std::lock_guard lock(log->mutex);
    EXPECT_EQ(log->entries, (std::vector<int>{1}));
}

}  // namespace
