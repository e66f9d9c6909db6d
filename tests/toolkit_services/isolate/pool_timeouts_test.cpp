/*
 * Tests two things about the isolate pool: each task keeps the timeout that was in force when it
 * was handed over, and thousands of results all reach their callers. Each test initializes the
 * settings service first and then the isolate service, so the pool starts with those isolate
 * settings. Work is started through runIsolated from detached coroutines. The test then spins the
 * event loop until every result or error has landed. TearDown disposes the isolate service so the
 * next test builds a new pool.
 */
#include <gtest/gtest.h>

#include <QCoroTimer>

#include <chrono>
#include <memory>
#include <vector>

#include "tests/support/test_support.h"
#include "toolkit_services/exceptions/app_exception.h"
#include "toolkit_services/models/settings/app_settings.h"
#include "toolkit_services/services/isolate_service/isolate_service.h"
#include "toolkit_services/services/settings_service/settings_service.h"

using namespace std::chrono_literals;

namespace {

// Only the isolate settings differ from the defaults: copyWith(2, seconds) gives two workers and
// the given timeout in seconds.
AppSettings withTimeout(double seconds) {
    return AppSettings::defaults().copyWith(std::nullopt, std::nullopt,
                                            IsolateSettings::defaults().copyWith(2, seconds));
}

// Waits on the worker until cancelled (or 10 s); gives the wait's length in ms.
QCoro::Task<int> waitForCancel(WorkerContext context) {
    const auto started = std::chrono::steady_clock::now();
    auto cancel = context.cancel;
    // Polls every 10 ms for at most 1000 rounds, so a worker that is never cancelled still returns
    // after about 10 s instead of holding the test.
    for (int i = 0; i < 1000 && !cancel->isCancelled(); ++i) co_await QCoro::sleepFor(10ms);
    co_return static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count());
}

struct Ended {
    QString error;
    int order = -1;
};

// Stores the timeout message, if any, and when the task ended relative to others. The shared
// counter is read and then bumped, so the first task to end gets order 0 and the second gets 1.
QCoro::Task<void> run(std::shared_ptr<Ended> ended, std::shared_ptr<int> counter) {
    try {
        co_await IsolateService::instance()->runIsolated<int>(waitForCancel);
    } catch (const AppException& e) {
        ended->error = e.message();
    }
    ended->order = (*counter)++;
}

class PoolTimeoutsTest : public ::testing::Test {
protected:
    void TearDown() override { IsolateService::dispose(); }
};

// Each piece of work keeps the timeout in force when it was handed over,
// whatever came before it: a later, shorter one ends first.
TEST_F(PoolTimeoutsTest, EachPieceOfWorkEndsAtItsOwnTimeout) {
    SettingsService::initialize(withTimeout(3.0));
    IsolateService::initialize();
    auto counter = std::make_shared<int>(0);
    auto slow = std::make_shared<Ended>();
    auto quick = std::make_shared<Ended>();
    // The slow task is handed over under the 3 s timeout before the settings change to 0.3 s, and
    // the quick one after. The quick one ending first (order 0) shows each task keeps its own
    // timeout.
    auto runningSlow = run(slow, counter);
    SettingsService::instance()->saveSettings(withTimeout(0.3));
    auto runningQuick = run(quick, counter);
    ASSERT_TRUE(test_support::spinUntil([&] { return slow->order >= 0 && quick->order >= 0; }, 20s));
    EXPECT_EQ(quick->order, 0);
    EXPECT_EQ(slow->order, 1);
    EXPECT_EQ(quick->error, QStringLiteral("Isolated task timeout reached"));
    EXPECT_EQ(slow->error, QStringLiteral("Isolated task timeout reached"));
    EXPECT_EQ(IsolateService::instance()->pendingCount(), 0);
}

// Many pieces of work over two workers, more than one batch of results at a
// time: every one gets its own result.
TEST_F(PoolTimeoutsTest, ResultsOfManyPiecesOfWorkAllArrive) {
    SettingsService::initialize(withTimeout(60.0));
    IsolateService::initialize();
    constexpr int count = 5000;
    auto results = std::make_shared<std::vector<int>>();
    auto collect = [](std::shared_ptr<std::vector<int>> out, int value) -> QCoro::Task<void> {
        const int got = co_await IsolateService::instance()->runIsolated<int>(
            [value](WorkerContext) -> QCoro::Task<int> { co_return value; });
        out->push_back(got);
    };
    // Each coroutine handle is dropped at once. Results go into the vector shared through a
    // shared_ptr, so the vector outlives every handle.
    for (int i = 0; i < count; ++i) auto running = collect(results, i);
    ASSERT_TRUE(test_support::spinUntil([&] { return static_cast<int>(results->size()) == count; }, 60s));
    // Results come back in any order from the two workers. Sorting lets the loop check that each
    // value from 0 to 4999 arrived exactly once.
    std::vector<int> sorted = *results;
    std::sort(sorted.begin(), sorted.end());
    for (int i = 0; i < count; ++i) ASSERT_EQ(sorted[static_cast<std::size_t>(i)], i);
    EXPECT_EQ(IsolateService::instance()->pendingCount(), 0);
}

}  // namespace
