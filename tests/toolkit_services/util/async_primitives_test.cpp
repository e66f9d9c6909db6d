/*
 * Tests Completer, CancelSignal and StreamSubject without a running event loop, except where a
 * timer is involved. The awaitInto coroutine logs either the value or the error message of a
 * Completer future. QCoro tasks start eagerly, so each waiter suspends inside its call, and the
 * logs show waiters resuming synchronously inside complete(), completeError() or cancel().
 * StreamSubject tests trace which listeners receive the seed value and how cancels and joins
 * during delivery affect later values.
 */
#include <gtest/gtest.h>

#include <QCoroTask>
#include <QCoroTimer>

#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/test_support.h"
#include "toolkit_services/util/cancel_signal.h"
#include "toolkit_services/util/completer.h"
#include "toolkit_services/util/stream_subject.h"

namespace {

// The Completer is taken by value, and completing the caller's copy resumes this waiter, so copies
// share one completion.
QCoro::Task<void> awaitInto(Completer<int> c, std::vector<std::string>& log, std::string name) {
    try {
        const int v = co_await c.future();
        log.push_back(name + "=" + std::to_string(v));
    } catch (const std::exception& e) {
        log.push_back(name + "!" + e.what());
    }
}

}  // namespace

TEST(Completer, FirstCompletionWinsAndWaitersResumeInOrder) {
    Completer<int> c;
    std::vector<std::string> log;
    auto a = awaitInto(c, log, "a");
    auto b = awaitInto(c, log, "b");
    EXPECT_TRUE(log.empty());
    // Only the first completion returns true; the later value and error return false and change
    // nothing.
    EXPECT_TRUE(c.complete(1));
    EXPECT_FALSE(c.complete(2));
    EXPECT_FALSE(c.completeError(std::make_exception_ptr(std::runtime_error("late"))));
    auto late = awaitInto(c, log, "c");  // already completed: no suspension
    // Waiters resume in the order they awaited, inside complete(); a waiter arriving after
    // completion logs at once.
    EXPECT_EQ(log, (std::vector<std::string>{"a=1", "b=1", "c=1"}));
}

TEST(Completer, ErrorReachesEveryWaiter) {
    Completer<int> c;
    std::vector<std::string> log;
    auto a = awaitInto(c, log, "a");
    auto b = awaitInto(c, log, "b");
    // Both waiters resume inside this call with the same exception.
    c.completeError(std::make_exception_ptr(std::runtime_error("boom")));
    EXPECT_EQ(log, (std::vector<std::string>{"a!boom", "b!boom"}));
}

TEST(Completer, ResumesAcrossTheEventLoop) {
    Completer<void> c;
    bool done = false;
    auto waiter = [](Completer<void> c, bool& d) -> QCoro::Task<void> {
        co_await c;
        d = true;
    }(c, done);
    // Completion comes from a timer 5 ms later, so the waiter resumes only while spinUntil runs
    // the event loop.
    QTimer::singleShot(5, [c]() mutable { c.complete(); });
    EXPECT_TRUE(test_support::spinUntil([&] { return done; }));
}

TEST(CancelSignal, HandlersRunOnceInOrderAndLateOnesAtOnce) {
    auto signal = CancelSignal::create();
    std::vector<int> order;
    signal->onCancel([&] { order.push_back(1); });
    const auto removed = signal->onCancel([&] { order.push_back(99); });
    signal->onCancel([&] { order.push_back(2); });
    // A removed handler never runs.
    signal->removeHandler(removed);
    {
        // The registration is removed when the scope ends, so 98 is never logged.
        CancelRegistration scoped(signal, [&] { order.push_back(98); });
    }
    signal->cancel();
    // A second cancel runs nothing again, and a handler added after cancel runs immediately,
    // giving 1, 2, 3.
    signal->cancel();
    signal->onCancel([&] { order.push_back(3); });
    EXPECT_TRUE(signal->isCancelled());
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

TEST(CancelSignal, WaitEndsWhenCancelled) {
    auto signal = CancelSignal::create();
    bool woke = false;
    auto waiter = [](std::shared_ptr<CancelSignal> s, bool& w) -> QCoro::Task<void> {
        // Resumes inside signal->cancel(), so woke is already true on the next line.
        co_await s->wait();
        w = true;
    }(signal, woke);
    EXPECT_FALSE(woke);
    signal->cancel();
    EXPECT_TRUE(woke);
}

TEST(StreamSubject, FirstListenerGetsCurrentValueOthersOnlyLaterOnes) {
    // The seed 1 goes only to the first listener; second hears only later values.
    StreamSubject<int> subject(1);
    std::vector<std::string> log;
    auto first = subject.listen([&](const int& v) { log.push_back("first" + std::to_string(v)); });
    auto second = subject.listen([&](const int& v) { log.push_back("second" + std::to_string(v)); });
    subject.add(2);
    first.cancel();
    second.cancel();
    // No listeners left: the next first listener is seeded again.
    auto third = subject.listen([&](const int& v) { log.push_back("third" + std::to_string(v)); });
    EXPECT_EQ(log, (std::vector<std::string>{"first1", "first2", "second2", "third2"}));
    EXPECT_EQ(subject.value(), 2);
}

TEST(StreamSubject, ListenersMayCancelAndJoinDuringDelivery) {
    StreamSubject<int> subject(0);
    std::vector<std::string> log;
    StreamSubscription second;
    StreamSubscription joined;
    auto first = subject.listen([&](const int& v) {
        log.push_back("first" + std::to_string(v));
        if (v == 1) {
            // Cancelled while value 1 is delivered and before its turn, so second hears nothing
            // from 1 on; joined hears only 2.
            second.cancel();
            joined = subject.listen([&](const int& x) { log.push_back("joined" + std::to_string(x)); });
        }
    });
    second = subject.listen([&](const int& v) { log.push_back("second" + std::to_string(v)); });
    subject.add(1);
    subject.add(2);
    bool done = false;
    // The second callback runs when the subject closes.
    auto watcher = subject.listen([](const int&) {}, [&] { done = true; });
    subject.close();
    EXPECT_TRUE(done);
    EXPECT_EQ(log, (std::vector<std::string>{"first0", "first1", "first2", "joined2"}));
}
