/*
 * Tests notifiable tasks in five areas: the type, title and message of the result notification as
 * the error rate changes; the processing notification, posted at create() or, for a task built
 * directly, at start; silence for quiet tasks or when no presenter is installed; the three
 * progress streams; and the detailed progress fed by per-iteration fractions, including a
 * randomized check of its running sum.
 */
#include <gtest/gtest.h>

#include <random>

#include "tests/toolkit_services/tasks_engine/engine_test_support.h"
#include "toolkit_services/models/tasks/base/task_detailed_processing_notification.h"
#include "toolkit_services/models/tasks/base/task_processing_notification.h"

using namespace engine_test;

namespace {

class NotifiableTaskTest : public EngineTest {};

struct RateCase {
    int count;
    int failures;
    NotificationTypeEnum type;
    const char* title;
    const char* message;  // empty: no error lines expected
};

class ResultNotificationTest : public EngineTest, public ::testing::WithParamInterface<RateCase> {};

// Fails the first `failures` of `count` iterations, at the call.
std::vector<Step> failingScript(int count, int failures) {
    std::vector<Step> script;
    for (int i = 0; i < count; ++i) {
        script.push_back({i < failures ? Step::Kind::failAtCall : Step::Kind::value, i});
    }
    return script;
}

}  // namespace

TEST_P(ResultNotificationTest, TitleMessageAndType) {
    const RateCase c = GetParam();
    auto task = TaskBase::create<ScriptedTask>(failingScript(c.count, c.failures), false, "Reboot");
    notificator->added.clear();
    auto outcome = startCollecting(task);
    ASSERT_TRUE(outcome->done);
    ASSERT_EQ(notificator->added.size(), 1u);
    const auto& notification = notificator->added[0];
    EXPECT_EQ(notification->type, c.type);
    EXPECT_EQ(notification->title, QString::fromUtf8(c.title));
    EXPECT_EQ(notification->message, QString::fromUtf8(c.message));
}

// The cases fix the boundaries of the notification type. Up to 2 failures of 10 (and 29 of 100)
// give success; 3 to 6 of 10, and 1 of 3, give warning; 7 or more of 10 give error. The title
// mentions errors whenever at least one iteration failed. Each case pins the exact printed rate,
// for example 28% for 29 failures of 100.
INSTANTIATE_TEST_SUITE_P(
    ErrorCounts, ResultNotificationTest,
    ::testing::Values(
        RateCase{10, 0, NotificationTypeEnum::success, "Task successfully completed", "Reboot task where completed"},
        RateCase{10, 2, NotificationTypeEnum::success, "Task completed with errors",
                 "Reboot task where completed with errors\nSuccess: 8\nErrors: 2\nError rate: 20%"},
        RateCase{10, 3, NotificationTypeEnum::warning, "Task completed with errors",
                 "Reboot task where completed with errors\nSuccess: 7\nErrors: 3\nError rate: 30%"},
        RateCase{10, 6, NotificationTypeEnum::warning, "Task completed with errors",
                 "Reboot task where completed with errors\nSuccess: 4\nErrors: 6\nError rate: 60%"},
        RateCase{10, 7, NotificationTypeEnum::error, "Task completed with errors",
                 "Reboot task where completed with errors\nSuccess: 3\nErrors: 7\nError rate: 70%"},
        RateCase{10, 10, NotificationTypeEnum::error, "Task completed with errors",
                 "Reboot task where completed with errors\nSuccess: 0\nErrors: 10\nError rate: 100%"},
        RateCase{100, 29, NotificationTypeEnum::success, "Task completed with errors",
                 "Reboot task where completed with errors\nSuccess: 71\nErrors: 29\nError rate: 28%"},
        RateCase{3, 1, NotificationTypeEnum::warning, "Task completed with errors",
                 "Reboot task where completed with errors\nSuccess: 2\nErrors: 1\nError rate: 33%"}));

TEST_F(NotifiableTaskTest, ProcessingNotificationWhenAnnounced) {
    auto plain = TaskBase::create<ScriptedTask>(steps(2, Step::Kind::value), false, "Restart");
    auto detailed = TaskBase::create<ScriptedTask>(steps(2, Step::Kind::value), false, "Update firmware",
                                                   std::nullopt, true);
    auto quiet = TaskBase::create<ScriptedTask>(steps(2, Step::Kind::value), true, "Quiet");
    auto empty = TaskBase::create<ScriptedTask>(std::vector<Step>{}, false, "Empty");
    // Of the four tasks created, only the non-quiet ones with steps post a notification. The quiet
    // task and the task with no steps post nothing.
    ASSERT_EQ(notificator->added.size(), 2u);

    auto first = std::dynamic_pointer_cast<TaskProcessingNotification>(notificator->added[0]);
    ASSERT_TRUE(first);
    EXPECT_FALSE(std::dynamic_pointer_cast<TaskDetailedProcessingNotification>(first));
    EXPECT_EQ(first->task, plain);
    EXPECT_EQ(first->type, NotificationTypeEnum::information);
    EXPECT_FALSE(first->title.has_value());
    EXPECT_EQ(first->message, QStringLiteral("Processing Restart"));

    auto second = std::dynamic_pointer_cast<TaskDetailedProcessingNotification>(notificator->added[1]);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->task, detailed);
    EXPECT_EQ(second->message, QStringLiteral("Processing Update firmware"));

    // A non-quiet task gets priority 10 and a quiet one gets 0.
    EXPECT_EQ(plain->priority(), 10);
    EXPECT_EQ(quiet->priority(), 0);

    // A task built without create() announces itself when started, once.
    notificator->added.clear();
    // Built with make_shared instead of create(), the task has not announced itself yet.
    auto late = std::make_shared<ScriptedTask>(steps(1, Step::Kind::value), false, "Late");
    EXPECT_TRUE(notificator->added.empty());
    auto outcome = startCollecting(late);
    ASSERT_TRUE(outcome->done);
    ASSERT_EQ(notificator->added.size(), 2u);
    EXPECT_EQ(notificator->added[0]->message, QStringLiteral("Processing Late"));
    EXPECT_EQ(notificator->added[1]->title, QStringLiteral("Task successfully completed"));
    // The task already announced itself at start, so a further announce() posts nothing.
    late->announce();
    EXPECT_EQ(notificator->added.size(), 2u);
}

TEST_F(NotifiableTaskTest, QuietOrWithoutPresenterPostsNothing) {
    auto quiet = TaskBase::create<ScriptedTask>(failingScript(4, 1), true, "Quiet");
    ASSERT_TRUE(startCollecting(quiet)->done);
    EXPECT_TRUE(notificator->added.empty());

    // After the reset there is no presenter. The task still runs, but nothing reaches the recorder
    // and the service keeps no notifications.
    NotificationService::resetForTesting();
    auto loud = TaskBase::create<ScriptedTask>(failingScript(4, 1), false, "Loud");
    ASSERT_TRUE(startCollecting(loud)->done);
    EXPECT_TRUE(notificator->added.empty());
    EXPECT_TRUE(NotificationService::instance().notifications().empty());
}

// Without fractions, both streams step by completed iterations.
TEST_F(NotifiableTaskTest, ProgressOfFourMinersOnBothStreams) {
    MinersMap miners;
    std::vector<std::shared_ptr<GatedMiner>> gated;
    for (int i = 1; i <= 4; ++i) {
        auto miner = std::make_shared<GatedMiner>(QStringLiteral("127.0.0.%1").arg(i));
        miner->gate.emplace();
        gated.push_back(miner);
        miners[miner->ip()] = miner;
    }
    auto task = TaskBase::create<RebootingTask>(miners, false);
    ValueLog base(task->progress());
    ValueLog detailed(task->detailedProgress());
    ValueLog shown(task->progressStream());
    auto outcome = startCollecting(task);
    // The gates are completed out of order. Progress counts completed iterations, so it still
    // rises in steps of 0.25.
    gated[2]->gate->complete();
    gated[0]->gate->complete();
    gated[3]->gate->complete();
    gated[1]->gate->complete();
    ASSERT_TRUE(outcome->done);
    const std::vector<double> expected = {0.0, 0.25, 0.5, 0.75, 1.0};
    EXPECT_EQ(base.values, expected);
    EXPECT_EQ(detailed.values, expected);
    EXPECT_EQ(shown.values, expected);
}

// Once a fraction is reported, the detailed progress counts successful
// iterations whole and the others by their last fraction.
TEST_F(NotifiableTaskTest, DetailedProgressFromFractions) {
    std::vector<Step> script = {{Step::Kind::gatedValue, 0}, {Step::Kind::gatedFailure, std::nullopt},
                                {Step::Kind::gatedValue, 2}, {Step::Kind::gatedValue, 3}};
    // The limit of 0 and detailed = true are passed through to the task.
    auto task = TaskBase::create<ScriptedTask>(script, false, "Update firmware", 0, true);
    ValueLog base(task->progress());
    ValueLog detailed(task->detailedProgress());
    auto outcome = startCollecting(task);

    // One fraction of 0.5 over 4 iterations gives 0.5 / 4 = 0.125.
    task->setIterationProgress(0, 0.5);
    EXPECT_DOUBLE_EQ(task->detailedProgress().value(), 0.125);
    // A success does not republish the detailed value once fractions are in use. It shows up at
    // the next report (0.5 below counts index 0 whole).
    task->gates->open(0);  // base 0.25; the detailed progress no longer mirrors it
    EXPECT_DOUBLE_EQ(task->progress().value(), 0.25);
    EXPECT_DOUBLE_EQ(task->detailedProgress().value(), 0.125);

    task->setIterationProgress(1, 1.0);
    EXPECT_DOUBLE_EQ(task->detailedProgress().value(), 0.5);  // 1 success + 1.0 of index 1
    // Index 1 fails, and its fraction of 1.0 stays in the sum.
    task->gates->open(1);                                     // fails: keeps its fraction
    task->setIterationProgress(2, 0.5);
    // (1 success + 1.0 + 0.5) / 4 = 0.625.
    EXPECT_DOUBLE_EQ(task->detailedProgress().value(), 0.625);
    // An index outside the task's iterations leaves the value unchanged.
    task->setIterationProgress(99, 1.0);  // no such iteration
    EXPECT_DOUBLE_EQ(task->detailedProgress().value(), 0.625);

    task->setIterationProgress(2, 1.0);
    // Index 2 reaching 1.0 gives 0.75, and index 3 reaching 1.0 gives 1.0. Opening the gates then
    // turns these into successes without changing the sum.
    task->setIterationProgress(3, 1.0);
    task->gates->open(2);
    task->gates->open(3);
    ASSERT_TRUE(outcome->done);
    EXPECT_DOUBLE_EQ(task->detailedProgress().value(), 1.0);  // 3 successes + 1.0 of failed index 1
    // The stored fractions are the last ones reported, including 0.5 for index 0, which later
    // succeeded.
    EXPECT_EQ(task->iterationProgress(), (std::vector<double>{0.5, 1.0, 1.0, 1.0}));
    EXPECT_EQ(base.values, (std::vector<double>{0.0, 0.25, 0.5, 0.75, 1.0}));
    EXPECT_EQ(detailed.values, (std::vector<double>{0.0, 0.125, 0.5, 0.625, 0.75, 1.0}));
}

// Each report costs O(1) and still gives the successes as whole units plus the
// last fraction of every iteration without a result.
TEST_F(NotifiableTaskTest, DetailedProgressStaysTheSumOfItsPartsThroughManyReports) {
    // Indexes divisible by 3 fail once opened and the others succeed, so the sum mixes whole
    // successes with the kept fractions of failures and of still-waiting iterations.
    const int count = 200;
    std::vector<Step> script;
    for (int i = 0; i < count; ++i) {
        script.push_back({i % 3 == 0 ? Step::Kind::gatedFailure : Step::Kind::gatedValue, i});
    }
    auto task = TaskBase::create<ScriptedTask>(script, true, "Update firmware", 0, true);
    auto outcome = startCollecting(task);
    // This recomputes the sum from scratch: successes count whole, and every iteration without a
    // result adds its last fraction over count.
    const auto expected = [&] {
        double value = static_cast<double>(task->iterationResultsCount()) / count;
        for (int i = 0; i < count; ++i) {
            if (!task->hasIterationResult(i)) value += task->iterationProgress()[static_cast<std::size_t>(i)] / count;
        }
        return value;
    };
    // A fixed seed makes the sequence of reports and openings the same on every run.
    std::mt19937 random(7);
    std::uniform_int_distribution<int> pick(0, count - 1);
    std::uniform_real_distribution<double> fraction(0.0, 1.0);
    std::vector<bool> open(count, false);
    for (int step = 0; step < 5000; ++step) {
        const int index = pick(random);
        // About every seventh step opens a gate that is still closed instead of reporting. Every
        // eleventh step reports 0.0, which withdraws that fraction.
        if (step % 7 == 0 && !open[static_cast<std::size_t>(index)]) {
            open[static_cast<std::size_t>(index)] = true;
            task->gates->open(index);
            continue;
        }
        task->setIterationProgress(index, step % 11 == 0 ? 0.0 : fraction(random));
        ASSERT_NEAR(task->detailedProgress().value(), expected(), 1e-12) << "step " << step;
    }
    task->gates->openAll();
    ASSERT_TRUE(outcome->done);
    // Only failed iterations still carry fractions at this point; setting all of them to 0.0
    // leaves successes / count. EXPECT_EQ can be exact because the withdrawn fractions add
    // nothing.
    for (int i = 0; i < count; ++i) task->setIterationProgress(i, 0.0);
    // Every fraction withdrawn: exactly the share of successes.
    EXPECT_EQ(task->detailedProgress().value(), static_cast<double>(task->iterationResultsCount()) / count);
}

