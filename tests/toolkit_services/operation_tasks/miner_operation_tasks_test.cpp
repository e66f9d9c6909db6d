/*
 * Tests the tasks that act on a set of miners: unlocking, the simple one-call operations, the key
 * and password changes, the statistics refresh, the firmware update with its progress, and the
 * reboot-or-restart step meant to follow other tasks. Each test builds RecordingMiner or FakeMiner
 * instances, runs the task through startCollecting or runTask, then checks the calls the miners
 * received and the per-address errors. Some unlock and firmware behaviour is scripted through
 * completers and coroutines, so the order of answers can be controlled.
 */
#include <gtest/gtest.h>

#include "tests/toolkit_services/operation_tasks/operation_tasks_test_support.h"
#include "toolkit_services/exceptions/unlock_refused_exception.h"
#include "toolkit_services/models/tasks/implementations/add_api_key_task.h"
#include "toolkit_services/models/tasks/implementations/change_password_task.h"
#include "toolkit_services/models/tasks/implementations/conditional_reboot_restart_task.h"
#include "toolkit_services/models/tasks/implementations/find_miner_task.h"
#include "toolkit_services/models/tasks/implementations/reboot_task.h"
#include "toolkit_services/models/tasks/implementations/remove_api_key_task.h"
#include "toolkit_services/models/tasks/implementations/remove_firmware_task.h"
#include "toolkit_services/models/tasks/implementations/reset_autotune_profiles_task.h"
#include "toolkit_services/models/tasks/implementations/restart_task.h"
#include "toolkit_services/models/tasks/implementations/start_task.h"
#include "toolkit_services/models/tasks/implementations/stop_task.h"
#include "toolkit_services/models/tasks/implementations/unlock_task.h"
#include "toolkit_services/models/tasks/implementations/update_firmware_task.h"
#include "toolkit_services/models/tasks/implementations/update_statistics_task.h"

using namespace engine_test;
using namespace operation_test;

namespace {

class MinerOperationTasksTest : public EngineTest {};

// A method of nullopt is stored as an entry for the type without a method, used to check that such
// an entry falls through to the next source.
UnlockSettings unlockWith(MinerTypeEnum type, std::optional<UnlockMethod> method) {
    UnlockSettings settings;
    settings.minersUnlock.insert({type, std::move(method)});
    return settings;
}

// Renders a method as type, login and password with "-" for missing parts, e.g. a password method
// "app" gives "password -/app".
QString describe(const std::optional<UnlockMethod>& method) {
    if (!method) return QStringLiteral("none");
    return unlockTypeName(method->type) + QLatin1Char(' ') + method->login.value_or(QStringLiteral("-")) +
           QLatin1Char('/') + method->password.value_or(QStringLiteral("-"));
}

// An unlock that records the method and succeeds only with the accepted
// password; the device refuses any other, or, when silent, does not answer.
QCoro::Task<void> unlockAcceptingOnly(RecordingMiner* miner, QString accepted, bool silent, UnlockMethod method) {
    // The method is recorded before any throw, so refused attempts also appear in the tried list.
    miner->received.unlocks.push_back(method);
    miner->unlockAttempted = true;
    // A silent device throws a plain AppException, while a wrong password throws
    // UnlockRefusedException; the task moves to the next fall-back only on the refusal.
    if (silent) throw AppException(QStringLiteral("Miner was not unlocked"), nullptr, true);
    if (method.password != accepted) throw UnlockRefusedException(nullptr, true);
    miner->readings.unlocked = true;
    co_return;
}

QCoro::Task<MinerRestartResponse> uploadHalfThen(std::function<void(double)> onProgress, Completer<void> gate,
                                                 bool fail) {
    // Reports half the upload at once, then waits on the gate, so the test can read progress while
    // the upload is in flight.
    onProgress(0.5);
    co_await gate.future();
    if (fail) throw AppException(QStringLiteral("upload broke"), nullptr, true);
    co_return MinerRestartResponse::withReboot();
}

}  // namespace

// Explicit password, then explicit API key, then the range's method for the
// type, then the application's; a range entry without a method falls through.
TEST_F(MinerOperationTasksTest, UnlockMethodPrecedence) {
    const auto appMethod = UnlockMethod::passwordMethod(QStringLiteral("app"));
    const auto rangeMethod = UnlockMethod::passwordMethod(QStringLiteral("range"));
    // The application's settings hold a method for the miner's own type; the range's settings vary
    // per case.
    const auto app = unlockWith(MinerTypeEnum::quorrel, appMethod);
    struct Case {
        const char* name;
        std::optional<QString> password;
        std::optional<QString> apiKey;
        std::optional<UnlockSettings> range;
        std::optional<UnlockSettings> app;
        QString expected;
    };
    const std::vector<Case> cases = {
        {"password wins over all", "given", "key", unlockWith(MinerTypeEnum::quorrel, rangeMethod), app,
         "password -/given"},
        {"api key next", std::nullopt, "key", unlockWith(MinerTypeEnum::quorrel, rangeMethod), app,
         "apiKey -/key"},
        {"range before application", std::nullopt, std::nullopt, unlockWith(MinerTypeEnum::quorrel, rangeMethod),
         app, "password -/range"},
        {"range entry without method", std::nullopt, std::nullopt, unlockWith(MinerTypeEnum::quorrel, std::nullopt),
         app, "password -/app"},
        {"range lists another type", std::nullopt, std::nullopt, unlockWith(MinerTypeEnum::avalon, rangeMethod), app,
         "password -/app"},
        {"range only", std::nullopt, std::nullopt, unlockWith(MinerTypeEnum::quorrel, rangeMethod), std::nullopt,
         "password -/range"},
        {"application lists another type", std::nullopt, std::nullopt, std::nullopt,
         unlockWith(MinerTypeEnum::avalon, appMethod), "none"},
        {"nothing", std::nullopt, std::nullopt, std::nullopt, std::nullopt, "none"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The miner's range carries the case's unlock settings, which is where the range's method
        // comes from.
        auto miner = RecordingMiner::create("127.0.0.5", MinerTypeEnum::quorrel,
                                            NetworkRange("127.0.0.1-9", QString(), true, std::nullopt, c.range));
        auto task = TaskBase::create<UnlockTask>(mapOf(std::vector{miner}), c.password, c.apiKey, c.app, true);
        // The first method in the list is the one used when nothing is refused, so it must match
        // the single recorded unlock below.
        const auto methods = task->unlockMethods(*miner);
        EXPECT_EQ(describe(methods.empty() ? std::nullopt : std::optional(methods.front())), c.expected);

        auto outcome = startCollecting(task);
        ASSERT_TRUE(outcome->done);
        // With no method found, no unlock is attempted and the address gets its own error.
        if (c.expected == "none") {
            EXPECT_TRUE(miner->received.unlocks.empty());
            EXPECT_EQ(errorText(task->getErrorForIp("127.0.0.5")),
                      QStringLiteral("Could not find unlock method for miner"));
        } else {
            ASSERT_EQ(miner->received.unlocks.size(), 1u);
            EXPECT_EQ(describe(miner->received.unlocks[0]), c.expected);
            EXPECT_FALSE(task->getErrorForIp("127.0.0.5"));
        }
    }
}

// A typed password or key is tried alone. Otherwise (blank fields, a
// re-unlock with the remembered ones) the taken password, the given one,
// then the configured method, each once, while the device refuses them; a
// device that does not answer is asked once.
TEST_F(MinerOperationTasksTest, AnUnlockTriesTheFallBacksOnlyWhileTheDeviceRefuses) {
    const auto app = unlockWith(MinerTypeEnum::quorrel, UnlockMethod::passwordMethod(QStringLiteral("app")));
    using Given = UnlockTask::Given;
    struct Case {
        const char* name;
        Given given;
        std::optional<QString> password;
        bool taken;
        QString accepted;
        bool silent;
        std::vector<QString> tried;
        bool unlocked;
    };
    // Worked case "re-unlock: the configured method works": the taken "n3w" is refused, the given
    // "typed" is refused, then "app" is accepted, so three attempts. When the given password
    // equals the configured one, "app" is tried only once.
    const std::vector<Case> cases = {
        {"typed: the given password only", Given::typed, "typed", true, "app", false, {"typed"}, false},
        {"blank: the taken password first", Given::typed, std::nullopt, true, "n3w", false, {"n3w"}, true},
        {"blank: then the configured method", Given::typed, std::nullopt, true, "app", false, {"n3w", "app"}, true},
        {"blank, nothing taken: the configured method", Given::typed, std::nullopt, false, "app", false, {"app"},
         true},
        {"re-unlock: the taken password works", Given::remembered, "typed", true, "n3w", false, {"n3w"}, true},
        {"re-unlock: the given password works", Given::remembered, "typed", true, "typed", false, {"n3w", "typed"},
         true},
        {"re-unlock: the configured method works", Given::remembered, "typed", true, "app", false,
         {"n3w", "typed", "app"}, true},
        {"re-unlock: nothing works", Given::remembered, "typed", false, "other", false, {"typed", "app"}, false},
        {"re-unlock: the given one is the configured one", Given::remembered, "app", false, "other", false, {"app"},
         false},
        {"re-unlock: a silent device is asked once", Given::remembered, "typed", true, "app", true, {"n3w"}, false},
        {"blank: a silent device is asked once", Given::typed, std::nullopt, true, "app", true, {"n3w"}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto miner = RecordingMiner::create("127.0.0.5");
        RecordingMiner* raw = miner.get();
        // The lambda holds a raw pointer, so the miner does not keep a shared_ptr to itself
        // through its own callback.
        miner->onUnlock = [raw, accepted = c.accepted, silent = c.silent](UnlockMethod method) {
            return unlockAcceptingOnly(raw, accepted, silent, std::move(method));
        };
        UnlockTask::TakenPasswords taken;
        // Taken passwords are keyed by the miner's address.
        if (c.taken) taken.insert(miner->ip(), QStringLiteral("n3w"));
        auto task = TaskBase::create<UnlockTask>(mapOf(std::vector{miner}), c.password, std::nullopt, app, true,
                                                 c.given, taken);
        auto outcome = startCollecting(task);
        ASSERT_TRUE(outcome->done);
        std::vector<QString> tried;
        for (const auto& method : miner->received.unlocks) tried.push_back(method.password.value_or("-"));
        EXPECT_EQ(tried, c.tried);
        EXPECT_EQ(miner->unlocked(), c.unlocked);
        if (c.unlocked) {
            EXPECT_FALSE(task->getErrorForIp("127.0.0.5"));
        } else {
            // Every failed case ends with the same text, whether the device refused or did not
            // answer.
            EXPECT_EQ(errorText(task->getErrorForIp("127.0.0.5")), QStringLiteral("Miner was not unlocked"));
        }
    }
}

// Families other than QuorrelOS refuse the unlock with the base error.
TEST_F(MinerOperationTasksTest, UnlockOfStockAntminerFailsWithTheBaseError) {
    // Uses a miner type that cannot be unlocked; the error text carries the address prefix of the
    // base implementation.
    auto miner = FakeMiner::create("127.0.0.6", MinerTypeEnum::stockAntminer);
    auto task = TaskBase::create<UnlockTask>(mapOf(std::vector{miner}), std::nullopt, std::nullopt,
                                             UnlockSettings::defaults(), false);
    auto outcome = startCollecting(task);
    ASSERT_TRUE(outcome->done);
    EXPECT_EQ(errorText(task->getErrorForIp("127.0.0.6")),
              QStringLiteral("[127.0.0.6]: Unlock is not supported for Antminer"));
}

// Each simple task: its name, its quiet flag and the miner operation it runs.
TEST_F(MinerOperationTasksTest, SimpleTasksRunTheirOperationUnderTheirName) {
    struct Case {
        // Each row builds its task from the map, so every case runs on a fresh miner with an empty
        // call log.
        std::function<std::shared_ptr<MinersTaskBase>(MinersMap)> make;
        QString name;
        QString call;
    };
    const std::vector<Case> cases = {
        {[](MinersMap m) { return TaskBase::create<RebootTask>(m); }, "Reboot", "reboot"},
        {[](MinersMap m) { return TaskBase::create<RestartTask>(m); }, "Restart", "restart"},
        {[](MinersMap m) { return TaskBase::create<StartTask>(m); }, "Start", "start"},
        {[](MinersMap m) { return TaskBase::create<StopTask>(m); }, "Stop", "stop"},
        {[](MinersMap m) { return TaskBase::create<FindMinerTask>(m, true); }, "Enable FindMiner",
         "toggleFindMiner"},
        {[](MinersMap m) { return TaskBase::create<FindMinerTask>(m, false); }, "Disable FindMiner",
         "toggleFindMiner"},
        {[](MinersMap m) { return TaskBase::create<ResetAutotuneProfilesTask>(m); }, "Reset Autotune profiles",
         "resetAutotuneProfiles"},
        {[](MinersMap m) { return TaskBase::create<RemoveFirmwareTask>(m); }, "Remove firmware", "removeFirmware"},
        {[](MinersMap m) { return TaskBase::create<AddApiKeyTask>(m, "k", "d"); }, "Add api key", "addApiKey"},
        {[](MinersMap m) { return TaskBase::create<RemoveApiKeyTask>(m, "k"); }, "Remove api key", "deleteApiKey"},
        {[](MinersMap m) { return TaskBase::create<ChangePasswordTask>(m, "old", "new"); }, "Change password",
         "changePassword"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        auto miner = RecordingMiner::create("127.0.0.7");
        auto task = c.make(mapOf(std::vector{miner}));
        EXPECT_EQ(task->name(), c.name);
        EXPECT_FALSE(task->quiet());
        EXPECT_EQ(task->priority(), 10);
        // runTask drives the task to completion before the checks; no per-address error is
        // expected.
        test_support::runTask(task->startAny());
        EXPECT_FALSE(task->getErrorForIp("127.0.0.7"));
        // Each task makes exactly one miner call, and FindMinerTask makes the same toggle call
        // whether enabling or disabling.
        EXPECT_EQ(miner->calls, std::vector<QString>{c.call});
    }
}

// The pair of a firmware removal; the miner of password and key changes.
TEST_F(MinerOperationTasksTest, ChangesAnswerWhatTheNextStepNeeds) {
    auto miner = RecordingMiner::create("127.0.0.8");
    auto remove = TaskBase::create<RemoveFirmwareTask>(mapOf(std::vector{miner}));
    startCollecting(remove);
    // The firmware removal's result pairs the miner with the response that a chained
    // reboot-or-restart step reads.
    ASSERT_TRUE(remove->iterationResults().contains(0));
    EXPECT_EQ(remove->iterationResults().at(0).first, miner);
    EXPECT_EQ(remove->iterationResults().at(0).second, MinerRestartResponse::withReboot());

    auto change = TaskBase::create<ChangePasswordTask>(mapOf(std::vector{miner}), "old", "new");
    startCollecting(change);
    EXPECT_EQ(change->iterationResults().at(0), miner);

    auto add = TaskBase::create<AddApiKeyTask>(mapOf(std::vector{miner}), "key", "desc");
    startCollecting(add);
    EXPECT_EQ(add->iterationResults().at(0), miner);

    auto removeKey = TaskBase::create<RemoveApiKeyTask>(mapOf(std::vector{miner}), "key");
    startCollecting(removeKey);
    EXPECT_EQ(removeKey->iterationResults().at(0), miner);
    // Both the add and the remove of the key pass "key" to the miner, so the list holds it twice.
    EXPECT_EQ(miner->received.apiKeys, (std::vector<QString>{"key", "key"}));
}

// The quiet refresh asks for the quick read, the operator's for the full one.
TEST_F(MinerOperationTasksTest, StatisticsRefreshForcesTheFullReadUnlessQuiet) {
    for (bool quiet : {true, false}) {
        SCOPED_TRACE(quiet);
        auto miner = RecordingMiner::create("127.0.0.9");
        auto task = TaskBase::create<UpdateStatisticsTask>(mapOf(std::vector{miner}), quiet);
        EXPECT_EQ(task->name(), QStringLiteral("Update statistics"));
        // A quiet refresh runs at priority 0 and an operator's at 10.
        EXPECT_EQ(task->priority(), quiet ? 0 : 10);
        startCollecting(task);
        // The force flag passed to the miner is the opposite of quiet.
        EXPECT_EQ(miner->received.forces, std::vector<bool>{!quiet});
    }
}

// A failed upload leaves its fraction at 1 and records the error; the
// detailed progress counts successes whole plus the fractions of the others.
TEST_F(MinerOperationTasksTest, FirmwareUpdateReportsFractionsAndEndsEveryMinerAtOne) {
    auto good = RecordingMiner::create("127.0.0.10");
    auto bad = RecordingMiner::create("127.0.0.11");
    Completer<void> goodGate;
    Completer<void> badGate;
    good->onUpdateFirmware = [goodGate](QString, std::function<void(double)> p) {
        return uploadHalfThen(std::move(p), goodGate, false);
    };
    bad->onUpdateFirmware = [badGate](QString, std::function<void(double)> p) {
        return uploadHalfThen(std::move(p), badGate, true);
    };
    // The path and a parallel limit of 3, which parallelExecutionsLimit() reports back.
    auto task = TaskBase::create<UpdateFirmwareTask>(mapOf(std::vector{good, bad}), "/tmp/fw.tar", 3);
    EXPECT_EQ(task->name(), QStringLiteral("Update firmware"));
    EXPECT_TRUE(task->detailed());
    EXPECT_FALSE(task->quiet());
    EXPECT_EQ(task->parallelExecutionsLimit(), 3);
    // Records every value the detailed progress emits, from its start value onward.
    ValueLog detailed(task->detailedProgress());

    auto outcome = startCollecting(task);
    // Both uploads stand at 0.5, so the average is (0.5 + 0.5) / 2 = 0.5.
    EXPECT_DOUBLE_EQ(task->detailedProgress().value(), 0.5);
    badGate.complete();
    // The failed upload jumps to 1, giving (0.5 + 1) / 2 = 0.75.
    EXPECT_DOUBLE_EQ(task->iterationProgress()[1], 1.0);
    EXPECT_DOUBLE_EQ(task->detailedProgress().value(), 0.75);
    goodGate.complete();
    ASSERT_TRUE(outcome->done);
    EXPECT_DOUBLE_EQ(task->iterationProgress()[0], 1.0);
    EXPECT_DOUBLE_EQ(task->detailedProgress().value(), 1.0);
    EXPECT_EQ(errorText(task->getErrorForIp("127.0.0.11")), QStringLiteral("upload broke"));
    EXPECT_EQ(task->iterationResults().at(0).second, MinerRestartResponse::withReboot());
    // 0.25 is one upload at 0.5 while the other is still at 0; then 0.5, 0.75 and 1.0 as traced
    // above.
    EXPECT_EQ(detailed.values, (std::vector<double>{0.0, 0.25, 0.5, 0.75, 1.0}));
}

// Reboot wins over restart; neither flag does nothing; the pair goes on
// unchanged. On its own the step refuses to take parameters.
TEST_F(MinerOperationTasksTest, ConditionalStepRebootsOrRestartsAsTheAnswerAsks) {
    struct Case {
        MinerRestartResponse response;
        std::vector<QString> calls;
    };
    const std::vector<Case> cases = {
        {MinerRestartResponse(true, true), {"reboot"}},
        {MinerRestartResponse::withReboot(), {"reboot"}},
        {MinerRestartResponse::withRestart(), {"restart"}},
        {MinerRestartResponse::none(), {}},
    };
    auto task = TaskBase::create<ConditionalRebootRestartTask>(static_cast<int>(cases.size()), true);
    EXPECT_EQ(task->name(), QStringLiteral("Reboot or restart if required"));
    std::vector<std::shared_ptr<RecordingMiner>> miners;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        miners.push_back(RecordingMiner::create(QStringLiteral("127.0.0.%1").arg(20 + i)));
        // Each iteration is fed directly with the miner and response it would receive from a
        // preceding task, which is how the step runs when chained.
        test_support::runTask(task->processIteration(static_cast<int>(i), {miners[i], cases[i].response}));
    }
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(miners[i]->calls, cases[i].calls);
        const auto& result = task->iterationResults().at(static_cast<int>(i));
        EXPECT_EQ(result.first, miners[i]);
        // The pair is passed on unchanged, so a later step sees the same response.
        EXPECT_EQ(result.second, cases[i].response);
    }

    auto standalone = TaskBase::create<ConditionalRebootRestartTask>(1, true);
    auto outcome = startCollecting(standalone);
    ASSERT_TRUE(outcome->done);
    // Started alone, with no pairs fed in, the task fails as a whole with this message.
    EXPECT_EQ(outcome->errorText(),
              QStringLiteral("This task is should used to be chained and could not be used as standalone task."));
}
