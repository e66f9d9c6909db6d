/*
 * Tests MultiTask, which runs a list of sub-tasks for each iteration. A chained sub-task takes the
 * previous sub-task's result as its parameter and runs only when that result exists. An unchained
 * sub-task uses its own parameter. firstStep scripts the first sub-task: index 0 waits on a gate,
 * index 1 fails, and index 2 yields nothing. ChainedStep records what it receives. The tests cover
 * the combined name, priority, parallel limit, progress, errors, notifications, abort, dispose,
 * type queries and constructor checks.
 */
#include <gtest/gtest.h>

#include "tests/toolkit_services/tasks_engine/engine_test_support.h"
#include "toolkit_services/models/tasks/base/multi_task.h"

using namespace engine_test;

namespace {

class MultiTaskTest : public EngineTest {};

// A step that only runs chained: it records the parameters it was given and
// returns them doubled.
class ChainedStep : public NotifiableTask<void, int, int> {
public:
    ChainedStep(int count, bool quiet, QString name) : TypedTask(count, quiet, std::move(name)) {}

    // This throws on every index, so a ChainedStep run unchained fails each of its iterations.
    int getIterationParam(int) override {
        throw AppException(QStringLiteral("This step runs only chained"), nullptr, true);
    }
    // The (index, param) pair is recorded before the doubling coroutine starts. For example,
    // parameter 7 gives 14.
    QCoro::Task<int> iterate(int index, int param) override {
        received.emplace_back(index, param);
        return doubled(param);
    }
    void createResultFromIterations(std::vector<int>) override {}

    std::vector<std::pair<int, int>> received;

private:
    static QCoro::Task<int> doubled(int value) { co_return value * 2; }
};

// A first step: index 0 gives 7 after a gate, index 1 fails, index 2 gives nothing, index 3 gives 9.
std::shared_ptr<ScriptedTask> firstStep(bool quiet = false) {
    std::vector<Step> script = {{Step::Kind::gatedValue, 7},
                                {Step::Kind::failAtCall, std::nullopt},
                                {Step::Kind::value, std::nullopt},
                                {Step::Kind::value, 9}};
    // A limit of 2 lets up to two iterations run in parallel; the MultiTask test below reads it
    // back.
    return TaskBase::create<ScriptedTask>(script, quiet, "Change pools", 2);
}

}  // namespace

// A failed or empty first step stops the chained step for that iteration; the
// multi-task's iteration fails with the first step's error.
TEST_F(MultiTaskTest, ChainedStepRunsOnlyAfterAResult) {
    auto first = firstStep();
    auto second = TaskBase::create<ChainedStep>(4, true, "Reboot or restart if required");
    auto multi = TaskBase::create<MultiTask>(std::vector<std::shared_ptr<TaskBase>>{first, second},
                                             std::vector<int>{1});
    // The sub-task names are joined with ", ".
    EXPECT_EQ(multi->name(), QStringLiteral("Change pools, Reboot or restart if required"));
    EXPECT_EQ(multi->iterationsCount(), 4);
    // In these tests, the multi-task's priority follows the first sub-task: 10 here with a
    // non-quiet first step, and 0 in the next test with a quiet one.
    EXPECT_EQ(multi->priority(), 10);
    EXPECT_EQ(multi->parallelExecutionsLimit(), 2);
    EXPECT_TRUE(multi->isChained(1));
    EXPECT_FALSE(multi->isChained(0));
    ValueLog progress(multi->progressStream());
    // This drops the processing notification that the non-quiet first step posted when created, so
    // only result notifications are counted.
    notificator->added.clear();

    auto outcome = startCollecting(multi);
    // Index 0 is still waiting on its gate.
    EXPECT_FALSE(outcome->done);
    first->gates->open(0);
    ASSERT_TRUE(outcome->done);
    ASSERT_FALSE(outcome->error) << outcome->errorText().toStdString();

    // The chained step saw index 0 (7) and index 3 (9), with first-step results as parameters.
    std::vector<std::pair<int, int>> received = second->received;
    // The iterations finish out of index order (index 0 comes last, after its gate), so the pairs
    // are sorted before comparison.
    std::sort(received.begin(), received.end());
    EXPECT_EQ(received, (std::vector<std::pair<int, int>>{{0, 7}, {3, 9}}));
    // Each parameter is index * 10, taken from ScriptedTask::getIterationParam.
    EXPECT_EQ(first->probe->params, (std::vector<int>{0, 10, 20, 30}));
    // Index 0 reached the chained step with 7, and ChainedStep doubles it to 14.
    EXPECT_EQ(std::any_cast<int>(second->iterationResultAny(0)), 14);

    // Only index 1 failed. Index 2's empty first step skipped the chained step without an error.
    ASSERT_EQ(multi->iterationErrors().size(), 1u);
    // The multi-task reports the same error object that the first sub-task recorded.
    EXPECT_EQ(multi->iterationError(1), first->iterationError(1));
    EXPECT_TRUE(multi->hasIterationResult(2));  // an empty first step is no failure
    EXPECT_EQ(multi->completedIterations(), 4);

    // Progress ends at 1.0 although the chained step ran for two iterations only.
    ASSERT_FALSE(progress.values.empty());
    EXPECT_EQ(progress.values.back(), 1.0);
    EXPECT_TRUE(std::is_sorted(progress.values.begin(), progress.values.end()));

    // Every sub-task ends with both times set.
    EXPECT_TRUE(second->started() && second->finished());
    EXPECT_EQ(second->status(), TaskState::completed);

    // Result notifications: only the non-quiet notifiable sub-task posts one.
    ASSERT_EQ(notificator->added.size(), 1u);
    // There are 3 successes and 1 error out of 4, which gives the 25% rate. The "where" wording is
    // the literal text that the notification produces.
    EXPECT_EQ(notificator->added[0]->message,
              QStringLiteral("Change pools task where completed with errors\nSuccess: 3\nErrors: 1\nError rate: 25%"));
}

// Without chaining every sub-task runs every iteration with its own parameter,
// also after an earlier sub-task failed; the first error is the iteration's.
TEST_F(MultiTaskTest, UnchainedSubTasksAllRun) {
    auto first = firstStep(true);
    auto second = TaskBase::create<ScriptedTask>(
        std::vector<Step>{{Step::Kind::failAtCall, std::nullopt}, {Step::Kind::failAtCall, std::nullopt}, {Step::Kind::value, 1}, {Step::Kind::value, 2}},
        false, "Unlock");
    auto multi = TaskBase::create<MultiTask>(std::vector<std::shared_ptr<TaskBase>>{first, second});
    EXPECT_EQ(multi->priority(), 0);
    ValueLog progress(multi->progressStream());
    auto outcome = startCollecting(multi);
    // The second step runs for indexes 1 to 3 right away, because only index 0 waits on a gate.
    first->gates->open(0);
    ASSERT_TRUE(outcome->done);
    // Index 0 reaches the second step last, after its gate opened.
    EXPECT_EQ(second->probe->params, (std::vector<int>{10, 20, 30, 0}));
    ASSERT_EQ(multi->iterationErrors().size(), 2u);
    EXPECT_EQ(multi->iterationError(0), second->iterationError(0));
    // Both sub-tasks failed index 1, and the first sub-task's error is the one kept.
    EXPECT_EQ(multi->iterationError(1), first->iterationError(1));
    EXPECT_EQ(progress.values.back(), 1.0);
}

// A sub-task that refuses its own parameter fails that iteration; the next ones still run.
TEST_F(MultiTaskTest, SubTaskParameterFailureFailsTheIteration) {
    auto first = TaskBase::create<ScriptedTask>(steps(2, Step::Kind::value), true, "First");
    auto second = TaskBase::create<ChainedStep>(2, true, "Standalone");
    auto multi = TaskBase::create<MultiTask>(std::vector<std::shared_ptr<TaskBase>>{first, second});
    ValueLog progress(multi->progressStream());
    auto outcome = startCollecting(multi);
    ASSERT_TRUE(outcome->done);
    EXPECT_FALSE(outcome->error);
    // Both iterations failed when ChainedStep's own parameter was requested, yet the multi-task
    // itself finishes without an error.
    EXPECT_EQ(multi->iterationErrors().size(), 2u);
    EXPECT_EQ(multi->iterationErrorText(1), QStringLiteral("This step runs only chained"));
    EXPECT_TRUE(second->received.empty());
    EXPECT_EQ(progress.values.back(), 1.0);
}

TEST_F(MultiTaskTest, AbortEndsTheWaitingAndPostsNothing) {
    auto first = firstStep();
    auto second = TaskBase::create<ChainedStep>(4, false, "Second");
    auto multi = TaskBase::create<MultiTask>(std::vector<std::shared_ptr<TaskBase>>{first, second},
                                             std::vector<int>{1});
    notificator->added.clear();
    auto outcome = startCollecting(multi);
    // abort ends start() right away with the abort error, while index 0 is still waiting on its
    // gate.
    multi->abort();
    ASSERT_TRUE(outcome->done);
    EXPECT_EQ(outcome->errorText(), QStringLiteral("Task Change pools, Second where aborted by system"));
    // Opening the gate afterwards lets index 0 finish: all 4 iterations complete, and the chained
    // step still runs for indexes 0 and 3. No notification is posted.
    first->gates->open(0);
    EXPECT_EQ(multi->completedIterations(), 4);
    EXPECT_EQ(second->received.size(), 2u);
    EXPECT_TRUE(notificator->added.empty());
}

TEST_F(MultiTaskTest, TypeQueriesLookAtSubTasks) {
    auto first = TaskBase::create<ScriptedTask>(steps(1, Step::Kind::value), true, "First");
    auto second = TaskBase::create<ChainedStep>(1, true, "Second");
    auto multi = TaskBase::create<MultiTask>(std::vector<std::shared_ptr<TaskBase>>{first, second});
    std::shared_ptr<TaskBase> asBase = multi;
    // Type queries on the multi-task look through its sub-tasks and return the first one that
    // matches; the multi-task itself never matches.
    EXPECT_TRUE(asBase->isTaskOfType<ChainedStep>());
    EXPECT_TRUE(asBase->isTaskOfType<NotifiableTaskBase>());
    EXPECT_FALSE(asBase->isTaskOfType<MultiTask>());
    EXPECT_EQ(asBase->toTask<ChainedStep>(), second);
    EXPECT_EQ(asBase->toTask<NotifiableTaskBase>(), first);
    EXPECT_EQ(asBase->toTask<MultiTask>(), nullptr);

    // A task that is not a multi-task answers for its own type only.
    std::shared_ptr<TaskBase> plain = first;
    EXPECT_TRUE(plain->isTaskOfType<ScriptedTask>());
    EXPECT_FALSE(plain->isTaskOfType<ChainedStep>());
    EXPECT_EQ(plain->toTask<ScriptedTask>(), first);
    EXPECT_EQ(plain->toTask<ChainedStep>(), nullptr);
}

TEST_F(MultiTaskTest, DisposeReleasesSubTasks) {
    auto first = TaskBase::create<ScriptedTask>(steps(1, Step::Kind::gatedValue), true, "First");
    auto second = TaskBase::create<ChainedStep>(1, true, "Second");
    auto multi = TaskBase::create<MultiTask>(std::vector<std::shared_ptr<TaskBase>>{first, second},
                                             std::vector<int>{1});
    ValueLog own(multi->progressStream());
    ValueLog sub(second->progressStream());
    auto outcome = startCollecting(multi);
    multi->dispose();
    // A second dispose is called to show it does nothing more.
    multi->dispose();
    EXPECT_TRUE(own.closed);
    EXPECT_TRUE(sub.closed);
    first->gates->open(0);
    ASSERT_TRUE(outcome->done);
    // After dispose closed both streams, opening the gate still lets index 0 run through the
    // chained step.
    EXPECT_EQ(second->received.size(), 1u);
}

TEST_F(MultiTaskTest, RejectsBadConstruction) {
    // An empty sub-task list is rejected, and so is a chain index of 1 when there is only one
    // sub-task.
    EXPECT_THROW(MultiTask(std::vector<std::shared_ptr<TaskBase>>{}), std::invalid_argument);
    auto first = TaskBase::create<ScriptedTask>(steps(1, Step::Kind::value), true, "First");
    EXPECT_THROW(MultiTask(std::vector<std::shared_ptr<TaskBase>>{first}, std::vector<int>{1}),
                 std::invalid_argument);
}
