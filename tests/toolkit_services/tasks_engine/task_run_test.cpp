/*
 * Tests the task engine's run loop through ScriptedTask, whose steps return a value, fail, or wait
 * on a gate that the test opens by index. Each test creates a task with TaskBase::create and
 * starts it with startCollecting or runTask. It then opens gates and checks the probe's record of
 * start order, end order and running counts, along with status, progress, log lines and
 * notifications. The parameterized suite checks the concurrency limit, and limits 0 and -1 behave
 * as no cap for seven iterations. The remaining tests cover synchronous iterations, parameter
 * failure, empty scripts, abort, settings-derived limits, dispose and the text helpers.
 */
#include <gtest/gtest.h>

#include <QTimer>

#include "tests/support/test_support.h"
#include "tests/toolkit_services/tasks_engine/engine_test_support.h"
#include "toolkit_services/exceptions/task_abort_exception.h"
#include "toolkit_services/models/tasks/base/task_state.h"

using namespace engine_test;

namespace {

class TaskRunTest : public EngineTest {};

// One row of the limit table: the limit given to the task and how many of the seven iterations may
// run at once under it, e.g. limit 100 gives 7.
struct SlotCase {
    int limit;
    int effective;  // iterations that may run at once
};

// Lets gtest print a case in failure messages; only the limit is shown because effective follows
// from it.
std::ostream& operator<<(std::ostream& out, const SlotCase& c) { return out << "limit " << c.limit; }

class SlotDisciplineTest : public EngineTest, public ::testing::WithParamInterface<SlotCase> {};

}  // namespace

// Iterations start in index order; never more than the limit run at once; the
// next starts as soon as any running one ends (the gates open last-started
// first, so a batch-wise run would stall).
TEST_P(SlotDisciplineTest, KeepsExactlyTheLimitRunning) {
    const auto [limit, effective] = GetParam();
    constexpr int count = 7;
    auto task = TaskBase::create<ScriptedTask>(steps(count, Step::Kind::gatedValue), true, "Slots", limit);
    auto probe = task->probe;
    EXPECT_EQ(task->status(), TaskState::notStarted);

    auto outcome = startCollecting(task);
    EXPECT_EQ(task->status(), TaskState::processing);
    // Right after start the free slots are filled at once: limit 3 gives 3 running, while limits
    // 100, 0 and -1 start all 7.
    EXPECT_EQ(probe->running, std::min(effective, count));

    int opened = 0;
    // Opening at most count gates bounds the loop even if the outcome never completes.
    while (!outcome->done && opened < count) {
        // The most recently started running iteration ends first.
        int victim = -1;
        // Walks startOrder from the back and takes the first index not yet in endOrder, i.e. the
        // newest still-running iteration. With limit 3 and nothing ended, 0,1,2 are started, so 2
        // is chosen.
        for (auto it = probe->startOrder.rbegin(); it != probe->startOrder.rend(); ++it) {
            if (std::find(probe->endOrder.begin(), probe->endOrder.end(), *it) == probe->endOrder.end()) {
                victim = *it;
                break;
            }
        }
        ASSERT_GE(victim, 0);
        task->gates->open(victim);
        ++opened;
        const int remaining = count - opened;
        // Each opened gate frees one slot, which is refilled until fewer iterations remain than
        // the limit: with limit 3 and 5 opened, 2 remain, so 2 run.
        EXPECT_EQ(probe->running, std::min(effective, remaining)) << "after opening " << victim;
    }

    ASSERT_TRUE(outcome->done);
    ASSERT_FALSE(outcome->error) << outcome->errorText().toStdString();
    // Start order stays 0..6 even though ends come newest-first within each window.
    EXPECT_EQ(probe->startOrder, (std::vector<int>{0, 1, 2, 3, 4, 5, 6}));
    EXPECT_LE(probe->maxRunning, effective);
    EXPECT_EQ(task->completedIterations(), count);
    EXPECT_EQ(task->status(), TaskState::completed);
    // The overall result lists the results in the order the iterations ended.
    std::vector<std::optional<int>> expected;
    // Each iteration's result equals its index, so the expected list is the end order itself.
    for (int index : probe->endOrder) expected.push_back(index);
    EXPECT_EQ(*outcome->value, expected);
}

// 100 exceeds the iteration count, and 0 and -1 are expected to run everything at once.
INSTANTIATE_TEST_SUITE_P(Limits, SlotDisciplineTest,
                         ::testing::Values(SlotCase{1, 1}, SlotCase{3, 3}, SlotCase{7, 7}, SlotCase{100, 7},
                                           SlotCase{0, 7}, SlotCase{-1, 7}));

// The same discipline when iterations are resumed from the event loop.
TEST_F(TaskRunTest, IterationsResumedFromTheEventLoop) {
    // Limit 2 with six gated iterations, run with the quiet flag false.
    auto task = TaskBase::create<ScriptedTask>(steps(6, Step::Kind::gatedValue), false, "Loop", 2);
    auto gates = task->gates;
    auto probe = task->probe;
    // Each started iteration is released from a queued call.
    QTimer pump;
    QObject::connect(&pump, &QTimer::timeout, [gates, probe] {
        // Copied first because opening a gate starts the next iteration, which appends to the live
        // startOrder being iterated.
        const std::vector<int> started = probe->startOrder;  // opening a gate starts the next
        for (int index : started) gates->open(index);
    });
    // A 0 ms interval fires on every pass of the event loop that runTask spins, so each started
    // iteration is released shortly after it starts.
    pump.start(0);
    // runTask drives the event loop until start() finishes or five seconds pass.
    const auto result = test_support::runTask(task->start(), std::chrono::seconds(5));
    pump.stop();
    EXPECT_EQ(result.size(), 6u);
    EXPECT_EQ(probe->startOrder, (std::vector<int>{0, 1, 2, 3, 4, 5}));
    EXPECT_LE(probe->maxRunning, 2);
    EXPECT_EQ(task->status(), TaskState::completed);
    // start() runs once.
    EXPECT_THROW(test_support::runTask(task->start(), std::chrono::seconds(1)), std::logic_error);
}

// With limit 1, index n+1 starts only after gate n opens, so exactly one iteration runs at each
// step.
TEST_F(TaskRunTest, LimitOneRunsStrictlyInIndexOrder) {
    auto task = TaskBase::create<ScriptedTask>(steps(4, Step::Kind::gatedValue), true, "Serial", 1);
    auto outcome = startCollecting(task);
    for (int index = 0; index < 4; ++index) {
        EXPECT_EQ(task->probe->startOrder.size(), static_cast<std::size_t>(index + 1));
        EXPECT_EQ(task->probe->startOrder.back(), index);
        EXPECT_EQ(task->probe->running, 1);
        task->gates->open(index);
    }
    ASSERT_TRUE(outcome->done);
    EXPECT_EQ(task->probe->maxRunning, 1);
}

// Iterations that end inside the call (a failure thrown at the call, or a
// ready value) free their slot at once: nothing deadlocks or is skipped.
TEST_F(TaskRunTest, SynchronousIterationsFreeTheirSlots) {
    // Failures at call for indices 0, 2 and 4, ready values at 1 and 5, and a single gated value
    // at 3.
    std::vector<Step> script = {{Step::Kind::failAtCall, std::nullopt},  {Step::Kind::value, 1},       {Step::Kind::failAtCall, std::nullopt},
                                {Step::Kind::gatedValue, 3}, {Step::Kind::failAtCall, std::nullopt}, {Step::Kind::value, 5}};
    // Limit 0 is included because it runs without a cap, like the parameterized cases.
    for (int limit : {1, 2, 0}) {
        SCOPED_TRACE(limit);
        auto task = TaskBase::create<ScriptedTask>(script, true, "Sync", limit);
        auto outcome = startCollecting(task);
        // Every index except 3 ends inside the start call, so only gate 3 keeps the run open.
        EXPECT_FALSE(outcome->done);  // index 3 still waits
        task->gates->open(3);
        ASSERT_TRUE(outcome->done);
        ASSERT_FALSE(outcome->error);
        EXPECT_EQ(task->probe->startOrder, (std::vector<int>{0, 1, 2, 3, 4, 5}));
        EXPECT_EQ(task->completedIterations(), 6);
        std::vector<int> failed;
        for (const auto& [index, error] : task->iterationErrors()) failed.push_back(index);
        // Failed iterations still count as completed (6 in all), but only the three values count
        // as results.
        EXPECT_EQ(failed, (std::vector<int>{0, 2, 4}));
        EXPECT_EQ(task->iterationErrorText(2), QStringLiteral("step 2 failed"));
        EXPECT_EQ(task->iterationResultsCount(), 3);
    }
}

// An iteration that fails never stops the task; a parameter that cannot be
// taken ends start() with that error, lets running iterations finish and
// begins no later one.
TEST_F(TaskRunTest, ParameterFailureEndsTheRun) {
    auto task = TaskBase::create<ScriptedTask>(steps(5, Step::Kind::gatedValue), true, "Params", 3);
    // Taking the parameter for index 2 fails, so start() ends with "no parameter" while 0 and 1
    // are still waiting on their gates.
    task->paramFailureAt = 2;
    auto outcome = startCollecting(task);
    ASSERT_TRUE(outcome->done);
    EXPECT_EQ(outcome->errorText(), QStringLiteral("no parameter"));
    EXPECT_EQ(task->probe->startOrder, (std::vector<int>{0, 1}));
    // Releasing the two running iterations lets them finish and be recorded; no index after 1
    // starts.
    task->gates->openAll();
    EXPECT_EQ(task->completedIterations(), 2);
    EXPECT_EQ(task->iterationResultsCount(), 2);
    EXPECT_EQ(task->probe->startOrder, (std::vector<int>{0, 1}));
}

TEST_F(TaskRunTest, ZeroIterationsCompleteAtOnce) {
    // No limit argument, so the limit comes from the settings.
    auto task = TaskBase::create<ScriptedTask>(std::vector<Step>{}, false, "Nothing");
    ValueLog progress(task->progress());
    EXPECT_TRUE(notificator->added.empty());  // no processing notification

    auto outcome = startCollecting(task);
    ASSERT_TRUE(outcome->done);
    ASSERT_FALSE(outcome->error);
    EXPECT_TRUE(outcome->value->empty());
    ASSERT_TRUE(task->started() && task->finished());
    // Started and finished hold the same instant, which gives the zero duration in the log line
    // below.
    EXPECT_EQ(*task->started(), *task->finished());
    EXPECT_EQ(task->status(), TaskState::completed);
    EXPECT_EQ(progress.values.back(), 1.0);

    const auto lines = taskLogLines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], QStringLiteral("[tasks][Nothing]started"));
    EXPECT_EQ(lines[1], QStringLiteral("[tasks][Nothing]completed with no iterations (duration: 0:00:00.000000)"));

    ASSERT_EQ(notificator->added.size(), 1u);
    EXPECT_EQ(notificator->added[0]->type, NotificationTypeEnum::success);
    EXPECT_EQ(notificator->added[0]->title, QStringLiteral("Task successfully completed"));
    EXPECT_EQ(notificator->added[0]->message, QStringLiteral("Nothing task where completed"));
}

// abort() ends the waiting at once; the iterations, running and pending, still
// run to their ends and are recorded; nothing is posted.
TEST_F(TaskRunTest, AbortEndsTheWaitingButNotTheIterations) {
    // Index 1 is a gated failure, so once all gates open there are three results and one error.
    std::vector<Step> script = {{Step::Kind::gatedValue, 0}, {Step::Kind::gatedFailure, std::nullopt}, {Step::Kind::gatedValue, 2},
                                {Step::Kind::gatedValue, 3}};
    // The abort path is checked with both values of the quiet flag.
    for (const bool quiet : {true, false}) {
        SCOPED_TRACE(quiet);
        notificator->added.clear();
        auto task = TaskBase::create<ScriptedTask>(script, quiet, "Update statistics", 2);
        // Notifications posted at creation are the baseline, so the final check proves that
        // nothing was posted after abort.
        const auto processingNotifications = notificator->added.size();
        auto outcome = startCollecting(task);
        EXPECT_FALSE(outcome->done);

        // abort() completes the outcome synchronously with a TaskAbortException, even though gates
        // 0 and 1 are still closed.
        task->abort();
        ASSERT_TRUE(outcome->done);
        ASSERT_TRUE(outcome->error);
        EXPECT_EQ(outcome->errorText(), QStringLiteral("Task Update statistics where aborted by system"));
        try {
            std::rethrow_exception(outcome->error);
        } catch (const TaskAbortException& e) {
            EXPECT_EQ(e.task(), task);
        } catch (...) {
            ADD_FAILURE() << "not a TaskAbortException";
        }
        // The task already reports completed with full progress while its iterations still run.
        EXPECT_EQ(task->status(), TaskState::completed);
        EXPECT_EQ(task->progress().value(), 1.0);
        // Limit 2, so only 0 and 1 were started before the abort.
        EXPECT_EQ(task->probe->startOrder, (std::vector<int>{0, 1}));

        // Opening 1 frees a slot and starts 2; opening 0 starts 3; the abort does not stop pending
        // iterations from starting.
        task->gates->open(1);
        task->gates->open(0);
        task->gates->open(2);
        task->gates->open(3);
        EXPECT_EQ(task->probe->startOrder, (std::vector<int>{0, 1, 2, 3}));
        EXPECT_EQ(task->completedIterations(), 4);
        EXPECT_EQ(task->iterationResultsCount(), 3);
        EXPECT_EQ(task->iterationErrors().size(), 1u);
        EXPECT_EQ(notificator->added.size(), processingNotifications);
    }
    const auto lines = taskLogLines();
    std::vector<QString> kinds;
    for (const auto& line : lines) {
        // section(']', 2) keeps the text after the second ']', e.g. "aborted ..." from
        // "[tasks][Update statistics]aborted ...", and its first word is the kind.
        if (line.contains(QStringLiteral("(duration: "))) kinds.push_back(line.section(QLatin1Char(']'), 2).section(' ', 0, 0));
    }
    // Each of the two runs logs an aborted line first and a completed line once its iterations
    // end.
    EXPECT_EQ(kinds, (std::vector<QString>{"aborted", "completed", "aborted", "completed"}));
}

TEST_F(TaskRunTest, LimitComesFromTheSettingsAtConstruction) {
    // Settings whose isolate limit is 7; the two nullopt arguments keep their defaults.
    SettingsService::initialize(AppSettings::defaults().copyWith(
        std::nullopt, std::nullopt, IsolateSettings::defaults().copyWith(std::nullopt, std::nullopt, 7)));
    auto fromSettings = TaskBase::create<ScriptedTask>(steps(2, Step::Kind::value), true, "A");
    auto given = TaskBase::create<ScriptedTask>(steps(2, Step::Kind::value), true, "B", 3);
    // Defaults are restored before the asserts; A still reports 7, which shows the limit was read
    // at construction.
    SettingsService::initialize(AppSettings::defaults());
    EXPECT_EQ(fromSettings->parallelExecutionsLimit(), 7);
    EXPECT_EQ(given->parallelExecutionsLimit(), 3);
    // A task created under default settings gets 256.
    EXPECT_EQ(TaskBase::create<ScriptedTask>(steps(1, Step::Kind::value), true, "C")->parallelExecutionsLimit(),
              256);
}

TEST_F(TaskRunTest, DisposeIsRepeatableWhileIterationsRun) {
    auto task = TaskBase::create<ScriptedTask>(steps(2, Step::Kind::gatedValue), false, "Dispose");
    ValueLog base(task->progress());
    ValueLog detailed(task->detailedProgress());
    auto outcome = startCollecting(task);
    // The second dispose must be harmless; both progress streams are closed, yet the iterations
    // still complete and progress still reads 1.0.
    task->dispose();
    task->dispose();
    EXPECT_TRUE(base.closed);
    EXPECT_TRUE(detailed.closed);
    task->gates->openAll();
    ASSERT_TRUE(outcome->done);
    EXPECT_FALSE(outcome->error);
    EXPECT_EQ(task->completedIterations(), 2);
    EXPECT_EQ(task->progress().value(), 1.0);
}

TEST(TaskDuration, Format) {
    using std::chrono::microseconds;
    // Format is H:MM:SS.ffffff with unbounded hours and a leading minus for negative values, e.g.
    // 2.5 s gives 0:00:02.500000.
    const std::vector<std::pair<int64_t, QString>> cases = {
        {0, "0:00:00.000000"},
        {2500000, "0:00:02.500000"},
        {-2500000, "-0:00:02.500000"},
        {(3 * 3600 + 4 * 60 + 5) * 1000000LL + 6, "3:04:05.000006"},
        {125LL * 3600 * 1000000, "125:00:00.000000"},
        {59999999, "0:00:59.999999"},
    };
    for (const auto& [micros, text] : cases) {
        EXPECT_EQ(TaskBase::formatDuration(microseconds(micros)), text) << micros;
    }
    // INT64_MIN has no positive counterpart in int64, so only a non-empty result is required.
    EXPECT_FALSE(TaskBase::formatDuration(microseconds(INT64_MIN)).isEmpty());
}

TEST(TaskStateText, Names) {
    // Each state's text is "TaskState." followed by its name.
    EXPECT_EQ(taskStateToString(TaskState::notStarted), "TaskState.notStarted");
    EXPECT_EQ(taskStateToString(TaskState::processing), "TaskState.processing");
    EXPECT_EQ(taskStateToString(TaskState::completed), "TaskState.completed");
}
