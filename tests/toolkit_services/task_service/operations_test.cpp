/*
 * Tests the operations of MinersTaskService: the task each one hands over with its name and
 * priority, and how unlock credentials are remembered and reused. It also covers the follow-up
 * steps after password, API key and pool changes. Composite task names list their steps joined by
 * commas, and only the main step's name reaches the history. The unlock after a password or key
 * change, and the reboot or restart after a pools change, reach only miners whose change
 * succeeded.
 */
#include <gtest/gtest.h>

#include "tests/toolkit_services/task_service/task_service_test_support.h"
#include "toolkit_services/models/tasks/base/multi_task.h"

using namespace task_service_test;

namespace {

class OperationsTest : public TaskServiceTest {};

using Names = std::vector<QString>;

// Renders an unlock as its type name and password, with a dash when none was sent.
QString methodText(const UnlockMethod& method) {
    return unlockTypeName(method.type) + QLatin1Char(' ') + method.password.value_or(QStringLiteral("-"));
}

Names unlocksOf(const RecordingMiner& miner) {
    Names texts;
    for (const auto& method : miner.received.unlocks) texts.push_back(methodText(method));
    return texts;
}

}  // namespace

TEST_F(OperationsTest, EachOperationHandsOverItsTask) {
    struct Case {
        std::function<QCoro::Task<void>(MinersTaskService&, MinersMap)> run;
        QString name;
        int priority;
    };
    // Each call gets two miners, hence two iterations. Quiet calls run at priority 0 and the
    // others at 10, and composite names list their follow-up steps after the main one.
    const std::vector<Case> cases = {
        {[](auto& s, auto m) { return s.updateSummary(m, false); }, "Update statistics", 10},
        {[](auto& s, auto m) { return s.updateSummary(m, true); }, "Update statistics", 0},
        {[](auto& s, auto m) { return s.reboot(m); }, "Reboot", 10},
        {[](auto& s, auto m) { return s.restart(m); }, "Restart", 10},
        {[](auto& s, auto m) { return s.start(m); }, "Start", 10},
        {[](auto& s, auto m) { return s.stop(m); }, "Stop", 10},
        {[](auto& s, auto m) { return s.toggleFindMiner(m, true); }, "Enable FindMiner", 10},
        {[](auto& s, auto m) { return s.toggleFindMiner(m, false); }, "Disable FindMiner", 10},
        {[](auto& s, auto m) { return s.removeFirmware(m); }, "Remove firmware", 10},
        {[](auto& s, auto m) { return s.updateFirmware(m, "/tmp/fw.tar", 3); }, "Update firmware", 10},
        {[](auto& s, auto m) { return s.resetAutotuneProfiles(m); }, "Reset Autotune profiles, Restart", 10},
        {[](auto& s, auto m) { return s.changePools(m, {std::nullopt, std::nullopt, std::nullopt}); },
         "Change pools, Reboot or restart if required", 10},
        {[](auto& s, auto m) { return s.cloneSettings(m, nlohmann::ordered_json::object()); },
         "Clone settings, Reboot or restart if required", 10},
        {[](auto& s, auto m) { return s.quorrelConfigureNetwork(m, {}); },
         "Configure network, Reboot or restart if required", 10},
        {[](auto& s, auto m) { return s.changePassword(m, "old", "new"); }, "Change password, Unlock", 10},
        {[](auto& s, auto m) { return s.addApiKey(m, "key", "d"); }, "Add api key, Unlock", 10},
        {[](auto& s, auto m) { return s.removeApiKey(m, "key"); }, "Remove api key, Unlock", 10},
        {[](auto& s, auto m) { return s.unlock(m, std::nullopt, std::nullopt); }, "Unlock", 10},
        {[](auto& s, auto m) { return s.unlock(m, std::nullopt, std::nullopt, true); }, "Unlock", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        // A fresh recorder per case, so exactly one task is expected from each operation.
        HandedTasks handedTasks(*service);
        auto miners = mapOf(std::vector{RecordingMiner::create("127.0.0.2"), RecordingMiner::create("127.0.0.3")});
        test_support::runTask(c.run(*service, miners));
        ASSERT_EQ(handedTasks.tasks.size(), 1u);
        const auto& handed = handedTasks.tasks[0];
        EXPECT_EQ(handed->name(), c.name);
        EXPECT_EQ(handed->priority(), c.priority);
        EXPECT_EQ(handed->iterationsCount(), 2);
    }
}

// With skipUnlocked only the locked miners are unlocked; either way the given
// credentials, also absent ones, replace the remembered ones.
TEST_F(OperationsTest, UnlockRemembersItsCredentialsAndCanSkipUnlockedMiners) {
    std::vector<std::shared_ptr<RecordingMiner>> miners;
    for (int i = 0; i < 10; ++i) {
        miners.push_back(RecordingMiner::create(QStringLiteral("127.0.0.%1").arg(10 + i)));
        // i % 3 == 0 marks four of the ten miners unlocked, so skipping leaves 10 − 4 = 6
        // iterations.
        miners.back()->readings.unlocked = i % 3 == 0;  // 10, 13, 16, 19
    }
    HandedTasks handed(*service);
    test_support::runTask(service->unlock(mapOf(miners), "key", "pw", false, true));
    ASSERT_EQ(handed.tasks.size(), 1u);
    const auto skipTask = std::dynamic_pointer_cast<MinersTaskBase>(handed.tasks[0]);
    EXPECT_EQ(skipTask->iterationsCount(), 6);
    EXPECT_FALSE(skipTask->miners().contains("127.0.0.13"));
    EXPECT_EQ(service->lastPassword(), QStringLiteral("pw"));
    EXPECT_EQ(service->lastApiKey(), QStringLiteral("key"));
    // Given both an API key and a password, the miner receives a single unlock, with the password.
    EXPECT_EQ(unlocksOf(*miners[1]), Names{"password pw"});
    EXPECT_TRUE(miners[3]->received.unlocks.empty());

    // Without skipUnlocked every miner is unlocked, and the absent credentials clear the
    // remembered ones.
    test_support::runTask(service->unlock(mapOf(miners), std::nullopt, std::nullopt));
    ASSERT_EQ(handed.tasks.size(), 2u);
    EXPECT_EQ(handed.tasks[1]->iterationsCount(), 10);
    EXPECT_FALSE(service->lastPassword());
    EXPECT_FALSE(service->lastApiKey());
    // The application's method for QuorrelOS.
    EXPECT_EQ(unlocksOf(*miners[3]), Names{"password brisk"});
}

// A password or API key change is followed by a quiet unlock only where the
// change succeeded, so a refused change leaves the miner's session alone.
TEST_F(OperationsTest, UnlockFollowsOnlySuccessfulPasswordAndKeyChanges) {
    auto accepting = RecordingMiner::create("127.0.0.2");
    auto refusing = RecordingMiner::create("127.0.0.3");
    // refuse and failWith both reject the change, and either way the miner gets no follow-up
    // unlock.
    refusing->onChangePassword = [](QString, QString) { return refuse("Wrong current password"); };
    refusing->onAddApiKey = [](QString, QString) { return failWith("Key refused"); };

    test_support::runTask(service->changePassword(mapOf(std::vector{accepting, refusing}), "old", "new"));
    // The follow-up unlock uses the new password just set.
    EXPECT_EQ(unlocksOf(*accepting), Names{"password new"});
    EXPECT_TRUE(refusing->received.unlocks.empty());

    test_support::runTask(service->addApiKey(mapOf(std::vector{accepting, refusing}), "k1", "desc"));
    // After a key is added, the follow-up unlock uses that key with the apiKey method.
    EXPECT_EQ(unlocksOf(*accepting), (Names{"password new", "apiKey k1"}));
    EXPECT_TRUE(refusing->received.unlocks.empty());

    // The history keeps each change under its own name, without the Unlock step.
    EXPECT_EQ(historyNames(), (Names{"Change password", "Add api key"}));
    const auto add = std::dynamic_pointer_cast<MinersTaskBase>(service->taskHistory()[1]);
    // The refused miner's error is kept per address on the history entry.
    EXPECT_EQ(errorText(add->getErrorForIp("127.0.0.3")), QStringLiteral("Key refused"));
    // Neither change is remembered for later unlocks.
    EXPECT_FALSE(service->lastPassword());
    EXPECT_FALSE(service->lastApiKey());
}

// The unlock after a key removal uses what the last unlock was given, but
// never the removed key: then the password or the configured method. A miner
// that refused the removal still holds the key and is not unlocked again.
TEST_F(OperationsTest, RemovingAKeyNeverUnlocksWithThatKey) {
    struct Case {
        const char* name;
        std::optional<QString> lastApiKey;
        std::optional<QString> lastPassword;
        bool refused;
        Names expected;
    };
    // With 'gone' remembered and no password, the fallback is the application's method; with 'pw'
    // also remembered, that password is used. A different remembered key is still used. A miner
    // that refused the removal gets no unlock at all.
    const std::vector<Case> cases = {
        {"removed key was the last one", "gone", std::nullopt, false, {"password brisk"}},
        {"removed key and a password", "gone", "pw", false, {"password pw"}},
        {"another key", "other", std::nullopt, false, {"apiKey other"}},
        {"nothing remembered", std::nullopt, std::nullopt, false, {"password brisk"}},
        {"removal refused", "gone", "wrong", true, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto miner = RecordingMiner::create("127.0.0.2");
        if (c.refused) miner->onDeleteApiKey = [](QString) { return failWith("Key not removed"); };
        // A quiet unlock on no miners sets this case's remembered credentials without touching the
        // miner.
        test_support::runTask(service->unlock(MinersMap{}, c.lastApiKey, c.lastPassword, true));
        test_support::runTask(service->removeApiKey(mapOf(std::vector{miner}), "gone"));
        EXPECT_EQ(countOf(*miner, "deleteApiKey"), 1);
        EXPECT_EQ(unlocksOf(*miner), c.expected);
        // Removing a key leaves the remembered API key as it was, even when it was the removed
        // one.
        EXPECT_EQ(service->lastApiKey(), c.lastApiKey);
    }
}

// A pools change enters the history as "Change pools" alone; its quiet step
// reboots or restarts each miner as its answer asks.
TEST_F(OperationsTest, PoolsChangeIsOneHistoryEntryWithItsConditionalStep) {
    auto reboots = RecordingMiner::create("127.0.0.2");
    auto restarts = RecordingMiner::create("127.0.0.3");
    auto fails = RecordingMiner::create("127.0.0.4");
    // Records the pools it receives, so the user template can be checked after expansion.
    reboots->onChangePools = [miner = reboots.get()](std::vector<std::optional<MinerPool>> pools) {
        miner->received.pools.push_back(pools);
        return answer(MinerRestartResponse::withReboot());
    };
    restarts->onChangePools = [](auto) { return answer(MinerRestartResponse::withRestart()); };
    fails->onChangePools = [](auto) { return refuse("pools refused"); };
    auto change = PoolChange(PoolMarker::edit, "stratum+tcp://p.invalid:1", "w{ip4}", "x");
    test_support::runTask(service->changePools(mapOf(std::vector{reboots, restarts, fails}),
                                               {change, std::nullopt, std::nullopt}));
    EXPECT_EQ(historyNames(), Names{"Change pools"});
    EXPECT_EQ(reboots->calls, (Names{"changePools", "reboot"}));
    EXPECT_EQ(restarts->calls, (Names{"changePools", "restart"}));
    // The miner that refused the change gets no reboot or restart.
    EXPECT_EQ(fails->calls, Names{"changePools"});
    ASSERT_EQ(reboots->received.pools.size(), 1u);
    EXPECT_EQ(reboots->received.pools[0][0]->user, QStringLiteral("w2"));
    ASSERT_FALSE(notificator->added.empty());
    // One failure out of three miners gives the 33% error rate in the summary notification.
    EXPECT_EQ(notificator->added.back()->message,
              QStringLiteral("Change pools task where completed with errors\nSuccess: 2\nErrors: 1\nError rate: 33%"));
}
