/*
 * Tests discoverMiners, which hands over a chain task made of discovery, an optional CVITEK
 * firmware restore step and unlocking. With no known miners the unlock is a step of the chain.
 * With known miners the chain has no unlock step, and a separate quiet Unlock task follows for
 * newly found miners. The restore step depends on the unlock settings, and the priority argument
 * decides whether one discovery aborts another.
 */
#include <gtest/gtest.h>

#include "tests/toolkit_services/task_service/task_service_test_support.h"
#include "toolkit_services/models/tasks/base/multi_task.h"
#include "toolkit_services/models/tasks/implementations/discover_task.h"

using namespace task_service_test;

namespace {

using Names = std::vector<QString>;
using Miners = std::vector<std::shared_ptr<Miner>>;

class DiscoveryChainTest : public TaskServiceTest {
protected:
    // Saves through the settings singleton, so the next discovery builds its chain from these
    // unlock settings.
    void setUnlockSettings(std::optional<UnlockSettings> unlock) {
        AppSettings settings = SettingsService::instance()->currentSettings();
        settings.unlock = std::move(unlock);
        SettingsService::instance()->saveSettings(settings);
    }

    // The keys of ranges, in insertion order, are the addresses handed to discovery.
    std::vector<QString> ips() const {
        std::vector<QString> list;
        for (const auto& [ip, range] : ranges) list.push_back(ip);
        return list;
    }

    tsl::ordered_map<QString, NetworkRange> ranges = rangesOf(NetworkRange("127.0.0.1-4", "lab", true));
};

Names passwordsOf(const RecordingMiner& miner) {
    Names texts;
    // A dash stands for an unlock sent without a password.
    for (const auto& method : miner.received.unlocks) texts.push_back(method.password.value_or("-"));
    return texts;
}

}  // namespace

// With no known miners the chain unlocks every found miner itself, with the
// credentials of the last unlock; the chain is current within the call.
TEST_F(DiscoveryChainTest, FirstDiscoveryUnlocksInsideTheChain) {
    // A quiet unlock on no miners only sets the remembered password, 'remembered', for the chain
    // to use.
    test_support::runTask(service->unlock(MinersMap{}, std::nullopt, "remembered", true));
    auto a = RecordingMiner::create("127.0.0.2");
    auto b = RecordingMiner::create("127.0.0.4");
    discoverer->answers = {{"127.0.0.2", a}, {"127.0.0.4", b}};
    discoverer->gates["127.0.0.2"] = Completer<void>();
    HandedTasks handed(*service);
    CurrentTaskLog log(*service);

    auto found = std::make_shared<Miners>();
    // Stores the discovery's result through a shared pointer, since the coroutine stays suspended
    // past this statement until the gate opens.
    auto caller = [](QCoro::Task<Miners> discovery, std::shared_ptr<Miners> out) -> QCoro::Task<void> {
        *out = co_await std::move(discovery);
    };
    auto running = caller(service->discoverMiners(ips(), MinersMap{}, ranges, 10), found);
    ASSERT_TRUE(service->currentTask());
    const auto chain = service->currentTask()->task;
    EXPECT_EQ(chain->name(), QStringLiteral("Discover Miners, Restore CVITEK firmware, Unlock"));
    EXPECT_EQ(chain->priority(), 10);
    EXPECT_EQ(chain->iterationsCount(), 4);
    EXPECT_TRUE(chain->isTaskOfType<DiscoverTask>());
    EXPECT_EQ(passwordsOf(*b), Names{"remembered"});

    discoverer->gates["127.0.0.2"].complete();
    test_support::runTask(std::move(running));
    // The held miner comes last in the result even though its address is lower.
    EXPECT_EQ(*found, (Miners{b, a}));
    EXPECT_EQ(passwordsOf(*a), Names{"remembered"});
    EXPECT_EQ(handed.tasks.size(), 1u);
    EXPECT_EQ(log.names.back(), QStringLiteral("none"));
    // The discovery chain leaves no history entry.
    EXPECT_TRUE(historyNames().empty());
    EXPECT_EQ(discoverer->calls.size(), 4u);
}

// With known miners only the found ones without an unlock attempt are
// unlocked, quietly and after the chain.
TEST_F(DiscoveryChainTest, RediscoveryUnlocksNewMinersAfterTheChain) {
    test_support::runTask(service->unlock(MinersMap{}, "key", std::nullopt, true));
    auto known = RecordingMiner::create("127.0.0.1");
    known->unlockAttempted = true;
    auto fresh = RecordingMiner::create("127.0.0.3");
    MinersMap existing;
    existing.insert({known->ip(), known});
    discoverer->answerExisting = {"127.0.0.1"};
    discoverer->answers = {{"127.0.0.3", fresh}};
    HandedTasks handed(*service);

    const auto found = test_support::runTask(service->discoverMiners(ips(), existing, ranges));
    EXPECT_EQ(found, (Miners{known, fresh}));
    ASSERT_EQ(handed.tasks.size(), 2u);
    EXPECT_EQ(handed.tasks[0]->name(), QStringLiteral("Discover Miners, Restore CVITEK firmware"));
    // Without a priority argument the chain runs at priority 0.
    EXPECT_EQ(handed.tasks[0]->priority(), 0);
    const auto unlock = std::dynamic_pointer_cast<MinersTaskBase>(handed.tasks[1]);
    ASSERT_TRUE(unlock);
    EXPECT_EQ(unlock->name(), QStringLiteral("Unlock"));
    EXPECT_TRUE(unlock->quiet());
    EXPECT_EQ(unlock->miners().size(), 1u);
    EXPECT_TRUE(unlock->miners().contains("127.0.0.3"));
    ASSERT_EQ(fresh->received.unlocks.size(), 1u);
    // With only an API key remembered, the follow-up unlock uses the apiKey method with that key.
    EXPECT_EQ(fresh->received.unlocks[0].type, UnlockTypeEnum::apiKey);
    EXPECT_EQ(fresh->received.unlocks[0].password, QStringLiteral("key"));
    EXPECT_TRUE(known->received.unlocks.empty());
    EXPECT_EQ(service->lastApiKey(), QStringLiteral("key"));
    EXPECT_TRUE(historyNames().empty());
}

// The restore step is there unless the unlock settings switch it off.
TEST_F(DiscoveryChainTest, RestoreStepFollowsTheSettings) {
    struct Case {
        const char* name;
        std::optional<UnlockSettings> unlock;
        bool withExisting;
        QString chain;
    };
    // Passing false as the second copyWith argument turns the restore step off, while unset leaves
    // the flag empty, which keeps the step.
    const auto off = UnlockSettings::defaults().copyWith(std::nullopt, false);
    auto unset = UnlockSettings::defaults();
    unset.restoreCvitekFirmware.reset();
    // Across the cases, restore is dropped only when the flag is explicitly false. Unlock joins
    // the chain name only when there are no existing miners.
    const std::vector<Case> cases = {
        {"off, first discovery", off, false, "Discover Miners, Unlock"},
        {"off, rediscovery", off, true, "Discover Miners"},
        {"flag absent", unset, false, "Discover Miners, Restore CVITEK firmware, Unlock"},
        {"no unlock settings", std::nullopt, true, "Discover Miners, Restore CVITEK firmware"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        setUnlockSettings(c.unlock);
        MinersMap existing;
        if (c.withExisting) existing.insert({"127.0.0.9", RecordingMiner::create("127.0.0.9")});
        HandedTasks handed(*service);
        test_support::runTask(service->discoverMiners(ips(), existing, ranges));
        ASSERT_FALSE(handed.tasks.empty());
        EXPECT_EQ(handed.tasks[0]->name(), c.chain);
    }
}

// The timer's rediscovery (priority 0) gives way to the operator's discovery.
TEST_F(DiscoveryChainTest, OperatorsDiscoveryAbortsTheTimersRediscovery) {
    discoverer->gates["127.0.0.1"] = Completer<void>();
    auto timer = callFrom(service->discoverMiners(ips(), MinersMap{}, ranges, 0), service);
    auto operatorView = callFrom(service->discoverMiners({"127.0.0.2"}, MinersMap{}, ranges, 10), service);
    ASSERT_TRUE(timer->done);
    EXPECT_EQ(timer->error,
              QStringLiteral("Task Discover Miners, Restore CVITEK firmware, Unlock where aborted by system"));
    ASSERT_TRUE(operatorView->done);
    EXPECT_EQ(operatorView->error, QString());
    discoverer->gates["127.0.0.1"].complete();
    EXPECT_EQ(service->currentTask(), nullptr);
    EXPECT_TRUE(historyNames().empty());
}
