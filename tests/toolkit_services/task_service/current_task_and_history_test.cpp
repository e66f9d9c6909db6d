/*
 * Tests how MinersTaskService runs handed-over tasks: which one is current, when a higher priority
 * aborts the running one, how queued tasks are ordered, and which finished tasks stay in the
 * history stream. Gated miners hold their operation until their Completer is completed. This lets
 * a test keep a task running while it starts another, then release them one at a time.
 * CurrentTaskLog records the name of each published current task, with none standing for no task.
 */
#include <gtest/gtest.h>

#include "tests/toolkit_services/task_service/task_service_test_support.h"
#include "toolkit_services/models/tasks/implementations/reboot_task.h"

using namespace task_service_test;

namespace {

class CurrentTaskAndHistoryTest : public TaskServiceTest {};

using Names = std::vector<QString>;

}  // namespace

TEST_F(CurrentTaskAndHistoryTest, InstanceIsTheLastInitialized) {
    EXPECT_EQ(MinersTaskService::instance(), service);
    // instance() follows the latest initialize, and the new service starts with nothing current,
    // no history and no remembered credentials.
    auto other = MinersTaskService::initialize(discoverer, SettingsService::instance());
    EXPECT_NE(other, service);
    EXPECT_EQ(MinersTaskService::instance(), other);
    EXPECT_EQ(other->currentTask(), nullptr);
    EXPECT_TRUE(other->taskHistory().empty());
    EXPECT_FALSE(other->lastPassword());
    EXPECT_FALSE(other->lastApiKey());
}

// Every task starts within the call that hands it over and is current at
// once; the loop of the first, ending while the second runs, publishes none.
TEST_F(CurrentTaskAndHistoryTest, TasksStartAtOnceAndTheLastStartedIsCurrent) {
    CurrentTaskLog log(*service);
    Completer<void> rebootGate;
    Completer<void> restartGate;
    auto first = gatedMiner("127.0.0.2", rebootGate);
    auto second = gatedMiner("127.0.0.3", restartGate);

    // The reboot is current and its miner already called before anything is awaited, so the task
    // started inside reboot() itself.
    auto reboot = callFrom(service->reboot(mapOf(std::vector{first})), service);
    ASSERT_TRUE(service->currentTask());
    EXPECT_EQ(service->currentTask()->task->name(), QStringLiteral("Reboot"));
    EXPECT_EQ(first->calls, Names{"reboot"});
    auto restart = callFrom(service->restart(mapOf(std::vector{second})), service);
    EXPECT_EQ(service->currentTask()->task->name(), QStringLiteral("Restart"));
    EXPECT_EQ(second->calls, Names{"restart"});
    // The restart was not queued behind the running reboot: both run at once.
    EXPECT_TRUE(service->taskQueue().empty());

    rebootGate.complete();
    ASSERT_TRUE(reboot->done);
    EXPECT_EQ(reboot->error, QString());
    // Ending the reboot clears the current task although the restart is still running, and the
    // restart is not published again.
    EXPECT_EQ(service->currentTask(), nullptr);
    EXPECT_FALSE(restart->done);
    EXPECT_EQ(log.names, (Names{"none", "Reboot", "Restart", "none"}));

    restartGate.complete();
    ASSERT_TRUE(restart->done);
    EXPECT_EQ(log.names, (Names{"none", "Reboot", "Restart", "none", "none"}));
    // The history keeps the start order of the two loud tasks.
    EXPECT_EQ(historyNames(), (Names{"Reboot", "Restart"}));
}

// An operator's task aborts the timer's quiet refresh: the refresh's caller
// gets the abort error and its loop publishes none before the reboot is
// queued; the reboot then stays current while the refresh's iterations end.
TEST_F(CurrentTaskAndHistoryTest, HigherPriorityAbortsTheCurrentTaskBeforeTakingItsPlace) {
    CurrentTaskLog log(*service);
    Completer<void> refreshGate;
    Completer<void> rebootGate;
    auto slow1 = gatedMiner("127.0.0.2", refreshGate);
    auto slow2 = gatedMiner("127.0.0.3", refreshGate);
    auto target = gatedMiner("127.0.0.4", rebootGate);

    // Both slow miners wait on the same gate, so the quiet refresh at priority 0 is held with two
    // iterations open.
    auto refresh = callFrom(service->updateSummary(mapOf(std::vector{slow1, slow2}), true), service);
    auto refreshTask = service->currentTask()->task;
    EXPECT_EQ(refreshTask->priority(), 0);
    auto reboot = callFrom(service->reboot(mapOf(std::vector{target})), service);

    ASSERT_TRUE(refresh->done);
    EXPECT_EQ(refresh->error, QStringLiteral("Task Update statistics where aborted by system"));
    // The refresh's caller resumed before its loop published none and before
    // the reboot was queued.
    EXPECT_EQ(refresh->currentAtResume, QStringLiteral("Update statistics"));
    EXPECT_EQ(refresh->queuedAtResume, 0u);
    EXPECT_EQ(log.names, (Names{"none", "Update statistics", "none", "Reboot"}));
    // Aborting marks the task completed at once, even though its two miners are still inside their
    // calls.
    EXPECT_EQ(refreshTask->status(), TaskState::completed);

    refreshGate.complete();
    // Releasing the gate lets the aborted refresh's iterations finish and be counted. Nothing more
    // is published, since the log stays at 4 entries, and the reboot stays current.
    EXPECT_EQ(refreshTask->completedIterations(), 2);
    EXPECT_EQ(refreshTask->iterationResultsCount(), 2);
    EXPECT_EQ(slow1->calls, Names{"updateStatisticsInfo"});
    EXPECT_EQ(service->currentTask()->task->name(), QStringLiteral("Reboot"));
    EXPECT_EQ(log.names.size(), 4u);

    rebootGate.complete();
    ASSERT_TRUE(reboot->done);
    EXPECT_EQ(reboot->error, QString());
    EXPECT_EQ(log.names, (Names{"none", "Update statistics", "none", "Reboot", "none"}));
    EXPECT_EQ(historyNames(), Names{"Reboot"});
    // The quiet refresh never enters the history, and its abort adds no notification naming it.
    for (const auto& card : notificator->added) EXPECT_FALSE(card->message.contains("Update statistics"));
}

// Equal priorities never abort, nor does a lower one.
TEST_F(CurrentTaskAndHistoryTest, EqualOrLowerPriorityAbortsNothing) {
    struct Case {
        const char* name;
        bool firstQuiet;
        bool secondQuiet;
    };
    for (const auto& c : {Case{"reboot then reboot", false, false}, Case{"refresh then refresh", true, true},
                          Case{"reboot then refresh", false, true}}) {
        SCOPED_TRACE(c.name);
        // One gate serves both miners, so neither task can finish before the second has started.
        // The first one still running at that point shows it was not aborted.
        Completer<void> gate;
        auto a = gatedMiner("127.0.0.2", gate);
        auto b = gatedMiner("127.0.0.3", gate);
        auto first = c.firstQuiet ? callFrom(service->updateSummary(mapOf(std::vector{a}), true), service)
                                  : callFrom(service->reboot(mapOf(std::vector{a})), service);
        auto second = c.secondQuiet ? callFrom(service->updateSummary(mapOf(std::vector{b}), true), service)
                                    : callFrom(service->reboot(mapOf(std::vector{b})), service);
        EXPECT_FALSE(first->done);
        gate.complete();
        ASSERT_TRUE(first->done);
        ASSERT_TRUE(second->done);
        EXPECT_EQ(first->error, QString());
        EXPECT_EQ(second->error, QString());
    }
}

TEST_F(CurrentTaskAndHistoryTest, QueueOrderIsPriorityThenCreation) {
    auto earlyQuiet = TaskBase::create<RebootTask>(MinersMap{}, true);
    auto earlyLoud = TaskBase::create<RebootTask>(MinersMap{}, false);
    auto lateLoud = TaskBase::create<RebootTask>(MinersMap{}, false);
    ASSERT_LE(earlyLoud->createdAt(), lateLoud->createdAt());
    const QueuedTask a{earlyQuiet, {}};
    const QueuedTask b{earlyLoud, {}};
    const QueuedTask c{lateLoud, {}};
    // compareTo is negative when the left task goes first. The task made with true sorts after
    // both others even though it was created first, and equal priority falls back to creation
    // time.
    EXPECT_GT(a.compareTo(b), 0);
    EXPECT_LT(b.compareTo(a), 0);
    EXPECT_GT(a.compareTo(c), 0);
    EXPECT_EQ(b.compareTo(b), 0);
    // Creation times may be equal, so the creation-order check runs only when they differ.
    if (earlyLoud->createdAt() < lateLoud->createdAt()) {
        EXPECT_LT(b.compareTo(c), 0);
        EXPECT_GT(c.compareTo(b), 0);
    }
}

// Whatever their outcome, tasks that are not quiet enter the history; of a
// multi-task only its loud sub-tasks. Removal publishes the list again.
TEST_F(CurrentTaskAndHistoryTest, HistoryKeepsTheLoudTasks) {
    std::vector<std::size_t> published;
    // The stream gives the current history at subscription (size 0), then one publication per loud
    // task added.
    auto subscription = service->taskHistoryStream().listen(
        [&](const MinersTaskService::History& history) { published.push_back(history.size()); });
    auto ok = RecordingMiner::create("127.0.0.2");
    auto failing = RecordingMiner::create("127.0.0.3");
    failing->onReboot = [] { return failWith("no"); };
    failing->onResetAutotuneProfiles = [] { return failWith("no"); };

    test_support::runTask(service->updateSummary(mapOf(std::vector{ok}), true));
    test_support::runTask(service->reboot(mapOf(std::vector{failing})));
    // The reset is handed over as one task with a restart step, yet only 'Reset Autotune profiles'
    // is recorded. The failed reboot is recorded too.
    test_support::runTask(service->resetAutotuneProfiles(mapOf(std::vector{ok, failing})));
    test_support::runTask(service->stop(MinersMap{}));
    EXPECT_EQ(historyNames(), (Names{"Reboot", "Reset Autotune profiles", "Stop"}));
    EXPECT_EQ(ok->calls, (Names{"updateStatisticsInfo", "resetAutotuneProfiles", "restart"}));
    // The quiet restart is not chained: it runs after a failed reset too.
    EXPECT_EQ(failing->calls, (Names{"reboot", "resetAutotuneProfiles", "restart"}));
    EXPECT_EQ(published, (std::vector<std::size_t>{0, 1, 2, 3}));

    const auto reboot = service->taskHistory()[0];
    EXPECT_EQ(reboot->iterationErrors().size(), 1u);
    service->removeTaskFromHistory(reboot);
    EXPECT_EQ(historyNames(), (Names{"Reset Autotune profiles", "Stop"}));
    // Removing a task that is no longer in the history changes nothing but still publishes, as the
    // second 2 in published shows.
    service->removeTaskFromHistory(reboot);
    EXPECT_EQ(historyNames(), (Names{"Reset Autotune profiles", "Stop"}));
    EXPECT_EQ(published, (std::vector<std::size_t>{0, 1, 2, 3, 2, 2}));
    // A task done with no miners still reports success.
    EXPECT_EQ(notificator->added.back()->title, QStringLiteral("Task successfully completed"));
}

TEST_F(CurrentTaskAndHistoryTest, DisposeClosesTheCurrentTaskStream) {
    CurrentTaskLog log(*service);
    // After dispose the current-task stream is closed, yet tasks still run and reach the history.
    // The log keeps only the value it had on subscribing.
    service->dispose();
    EXPECT_TRUE(log.closed);
    test_support::runTask(service->reboot(mapOf(std::vector{RecordingMiner::create("127.0.0.2")})));
    EXPECT_EQ(log.names, Names{"none"});
    EXPECT_EQ(historyNames(), Names{"Reboot"});
}
