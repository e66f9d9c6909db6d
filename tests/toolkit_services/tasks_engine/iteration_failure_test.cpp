/*
 * Checks that an iteration which reports its failure through failIteration and then returns
 * normally is recorded as failed. Two cases are covered: a plain task, and a MultiTask whose
 * chained step then skips that iteration. HalfFailingTask fails its odd indexes, and indexes 3 and
 * 7 sleep for 5ms first, so some of the failures happen after a suspension.
 */
#include <gtest/gtest.h>

#include <QCoroTimer>

#include "tests/support/test_support.h"
#include "tests/toolkit_services/tasks_engine/engine_test_support.h"
#include "toolkit_services/models/tasks/base/multi_task.h"

using namespace engine_test;
using namespace std::chrono_literals;

namespace {

// Odd iterations fail through failIteration (without a throw), at the call
// or after a suspension; even ones give their index.
class HalfFailingTask : public Task<std::vector<int>, int, int> {
public:
    explicit HalfFailingTask(int count) : TypedTask(QStringLiteral("Half failing"), 0, count, 2) {}

    int getIterationParam(int index) override { return index; }

    QCoro::Task<int> iterate(int index, int param) override {
        if (index % 4 == 3) co_await QCoro::sleepFor(5ms);
        // The iteration still co_returns param after this call, yet the tests expect no result for
        // that index.
        if (param % 2 == 1) failIteration(index, stepError(index));
        co_return param;
    }

    std::vector<int> createResultFromIterations(std::vector<int> results) override { return results; }
};

class IterationFailureTest : public EngineTest {};

TEST_F(IterationFailureTest, AFailureSetWithoutAThrowIsRecordedAsTheIterationsError) {
    auto task = TaskBase::create<HalfFailingTask>(8);
    const auto result = test_support::runTask(task->start());
    // Of the 8 iterations, only the even indexes 0, 2, 4 and 6 leave a result.
    EXPECT_EQ(result.size(), 4u);
    for (int index = 0; index < 8; ++index) {
        SCOPED_TRACE(index);
        EXPECT_EQ(task->hasIterationResult(index), index % 2 == 0);
        EXPECT_EQ(task->iterationErrorText(index).value_or(QString()),
                  index % 2 == 1 ? QStringLiteral("step %1 failed").arg(index) : QString());
    }
    // Failed iterations count as completed, so all 8 are counted.
    EXPECT_EQ(task->completedIterations(), 8);
}

TEST_F(IterationFailureTest, AMultiTaskStopsItsChainAtSuchAFailure) {
    auto first = TaskBase::create<HalfFailingTask>(4);
    auto second = TaskBase::create<ScriptedTask>(steps(4, Step::Kind::value), true, "Second");
    auto multi = TaskBase::create<MultiTask>(std::vector<std::shared_ptr<TaskBase>>{first, second},
                                             std::vector<int>{1});
    test_support::runTask(multi->start());
    // The chained step never runs for indexes 1 and 3, because the first step recorded a failure
    // for them.
    EXPECT_EQ(second->probe->startOrder, (std::vector<int>{0, 2}));
    EXPECT_EQ(multi->iterationErrorText(1).value_or(QString()), QStringLiteral("step 1 failed"));
    EXPECT_EQ(multi->iterationErrorText(3).value_or(QString()), QStringLiteral("step 3 failed"));
    EXPECT_FALSE(multi->iterationError(0));
}

}  // namespace
