#include "tests/toolkit_services/miners_service/miners_service_test_support.h"

namespace miners_service_test {
namespace {

using Keys = std::vector<QString>;

const QString ipA = QStringLiteral("10.0.0.1");
const QString ipB = QStringLiteral("10.0.0.2");

// "D" for a discovery (its probes), "R" for a quiet refresh of all, in order.
std::string pattern(const FakeNetwork& network) {
    std::string out;
    for (std::size_t i = 0; i < network.events.size(); ++i) {
        const auto& e = network.events[i];
        if (e.kind == QStringLiteral("probe") && e.ip == ipA) out += 'D';
        if (e.kind == QStringLiteral("refresh") && !e.force && e.ip == ipA) out += 'R';
    }
    return out;
}

TEST_F(MinersServiceTest, TicksRefreshAndRediscoverEveryRthTick) {
    struct Case {
        int64_t rediscoveryIterations;
        std::string expected;
    };
    // Ticks 1 to r-1 refresh, tick r rediscovers; its end starts tick 1 again
    // at once, and tick 1 always refreshes (with r = 1 too: no rescan loop).
    for (const Case& c : {Case{3, "DRRDRRD"}, Case{1, "DRDRD"}}) {
        SCOPED_TRACE(c.rediscoveryIterations);
        MinersService::resetForTesting();
        network = std::make_shared<FakeNetwork>();
        discoverer = std::make_shared<FakeDiscoverer>(SettingsService::instance(), network);
        MinersTaskService::initialize(discoverer, SettingsService::instance());
        auto log = updates;
        service = MinersService::initialize([log](const MinersMap&) { log->push_back({}); });
        publish(0.4, c.rediscoveryIterations);
        devicesAt({ipA, ipB});
        handOver({range(QStringLiteral("10.0.0.1-2"))});
        const auto first = known(ipA);
        ASSERT_TRUE(test_support::spinUntil([&] { return pattern(*network).size() >= c.expected.size(); }, 20s));
        EXPECT_EQ(pattern(*network).substr(0, c.expected.size()), c.expected);
        // Quick refreshes, and rediscoveries, follow each other after the refresh time.
        for (const char kind : {'R', 'D'}) {
            std::vector<Clock::time_point> starts;
            for (const auto& e : network->events) {
                if (e.ip != ipA) continue;
                if (kind == 'R' && e.kind == QStringLiteral("refresh") && !e.force) starts.push_back(e.at);
                if (kind == 'D' && e.kind == QStringLiteral("probe")) starts.push_back(e.at);
            }
            ASSERT_GE(starts.size(), 2u);
            EXPECT_GE(starts[1] - starts[0], 360ms) << kind;
        }
        // A rediscovery keeps the known miner that answered as the same family.
        EXPECT_EQ(known(ipA), first);
        EXPECT_EQ(first->disposeCount, 0);
    }
}

TEST_F(MinersServiceTest, DropsAMinerAfterMoreFailedRefreshesThanRediscoveryIterations) {
    publish(0.3, 3);
    devicesAt({ipA, ipB});
    handOver({range(QStringLiteral("10.0.0.1-2"))});
    const auto failing = known(ipB);
    network->devices[ipB].answers = false;  // gone: refreshes fail, probes give nothing
    ASSERT_TRUE(test_support::spinUntil([&] { return !known(ipB); }, 20s));
    EXPECT_EQ(failing->failedUpdates, 4);
    EXPECT_EQ(failing->disposeCount, 1);
    // Once dropped, ipB never comes back while it is gone.
    const std::size_t dropped = updates->size();
    ASSERT_TRUE(test_support::spinUntil([&] { return pattern(*network).find("DRRD") != std::string::npos &&
                                                     updates->size() > dropped + 6; },
                                        20s));
    for (std::size_t i = dropped; i < updates->size(); ++i) EXPECT_EQ((*updates)[i], Keys{ipA});
    // Back on the network: found again by the next rediscovery, as a new miner.
    network->devices[ipB].answers = true;
    ASSERT_TRUE(test_support::spinUntil([&] { return known(ipB) != nullptr; }, 20s));
    EXPECT_NE(known(ipB), failing);
}

// A rediscovery tick drops first: the dropped miner is not among the known
// miners of the discovery and cannot come back as a disposed object.
TEST_F(MinersServiceTest, ARediscoveryTickDropsBeforeItDiscovers) {
    publish(0.3, 1);  // every second tick rediscovers; dropped after two failed refreshes
    devicesAt({ipA, ipB});
    handOver({range(QStringLiteral("10.0.0.1-2"))}, false);
    const auto silent = known(ipB);
    network->devices[ipB].answers = false;
    silent->failedUpdates = 1;
    network->probedWith.clear();
    publish(0.3, 1);  // starts the cycle: tick 1 refreshes (ipB fails again), tick 2 drops ipB and rediscovers
    ASSERT_TRUE(test_support::spinUntil([&] { return network->probedWith.size() >= 2 && updates->size() >= 6; }, 20s));
    for (const auto& [ip, existing] : network->probedWith) {
        if (ip == ipB) EXPECT_EQ(existing, nullptr);
    }
    EXPECT_EQ(known(ipB), nullptr);
    EXPECT_EQ(silent->disposeCount, 1);
    EXPECT_EQ((*updates)[3], (Keys{ipA, ipB}));
    for (std::size_t i = 4; i < updates->size(); ++i) EXPECT_EQ((*updates)[i], Keys{ipA});
}

TEST_F(MinersServiceTest, ARefreshTimeOfZeroStopsTheCycleUntilSettingsChange) {
    struct Case {
        const char* name;
        double refreshTime;
    };
    // 0.0005 s is not 0, but its duration is 0 ms: it must stop, not spin.
    for (const Case& c : {Case{"zero", 0.0}, Case{"half ipA millisecond", 0.0005}}) {
        SCOPED_TRACE(c.name);
        MinersService::resetForTesting();
        network->events.clear();
        publish(c.refreshTime, 5);
        auto log = updates;
        service = MinersService::initialize([log](const MinersMap&) { log->push_back({}); });
        devicesAt({ipA});
        handOver({range(ipA)});
        test_support::spinFor(300ms);
        EXPECT_EQ(pattern(*network), "D");
        EXPECT_FALSE(service->isCyclePlanned());
        publish(c.refreshTime, 4);  // still no refresh time: nothing starts
        test_support::spinFor(100ms);
        EXPECT_EQ(pattern(*network), "D");

        publish(0.4, 5);
        ASSERT_TRUE(test_support::spinUntil([&] { return pattern(*network) == "DR"; }, 10s));
        EXPECT_TRUE(test_support::spinUntil([&] { return service->isCyclePlanned(); }));
    }
}

TEST_F(MinersServiceTest, SettingsChangesStartTheCycleOnlyWhenNoTickIsPlanned) {
    publish(0.4, 5);
    devicesAt({ipA});
    handOver({range(ipA)}, false);
    EXPECT_FALSE(service->isCyclePlanned());
    publish(0.4, 6);
    EXPECT_TRUE(service->isCyclePlanned());
    ASSERT_TRUE(test_support::spinUntil([&] { return pattern(*network) == "DR"; }));
    // A planned tick (even one that has run) keeps further changes from starting another cycle.
    publish(0.4, 7);
    publish(0.4, 8);
    test_support::spinFor(200ms);
    EXPECT_EQ(pattern(*network), "DR");
}

TEST_F(MinersServiceTest, ATickThatTookLongerThanTheRefreshTimePlansTheNextAtOnce) {
    publish(0.2, 5);
    devicesAt({ipA});
    handOver({range(ipA)}, false);
    network->devices[ipA].refreshDelay = 500ms;
    publish(0.2, 6);
    std::vector<Clock::time_point> starts;
    ASSERT_TRUE(test_support::spinUntil([&] {
        starts.clear();
        for (const auto& e : network->events) {
            if (e.kind == QStringLiteral("refresh") && !e.force) starts.push_back(e.at);
        }
        return starts.size() >= 3;
    }, 10s));
    // One refresh at a time: the next starts only when the last has ended
    // (the fake's 500 ms, on a timer that may end a little early).
    EXPECT_GE(starts[1] - starts[0], 450ms);
    EXPECT_GE(starts[2] - starts[1], 450ms);
}

}  // namespace
}  // namespace miners_service_test
