#include "tests/toolkit_services/miners_service/miners_service_test_support.h"

#include "toolkit_services/models/tasks/implementations/discover_task.h"
#include "toolkit_services/models/tasks/implementations/update_statistics_task.h"
#include "toolkit_services/util/stream_subscription.h"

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
            // A quarter of the time is left for a timer that fires early and a busy event loop.
            EXPECT_GE(starts[1] - starts[0], 300ms) << kind;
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

        publish(30.0, 5);  // tick 1 at once, tick 2 far off
        ASSERT_TRUE(test_support::spinUntil([&] { return pattern(*network) == "DR"; }, 10s));
        EXPECT_TRUE(test_support::spinUntil([&] { return service->isCyclePlanned(); }));
    }
}

// The refresh time is far longer than the test, so every refresh seen is a
// tick 1: one of a cycle the changes started.
TEST_F(MinersServiceTest, SettingsChangesStartTheCycleOnlyWhenNoTickIsPlanned) {
    publish(30.0, 5);
    devicesAt({ipA});
    handOver({range(ipA)}, false);
    EXPECT_FALSE(service->isCyclePlanned());
    publish(30.0, 6);
    EXPECT_TRUE(service->isCyclePlanned());
    ASSERT_TRUE(test_support::spinUntil([&] { return pattern(*network) == "DR"; }));
    // A planned tick (even one that has run) keeps further changes from starting another cycle.
    publish(30.0, 7);
    publish(30.0, 8);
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
    EXPECT_GE(starts[1] - starts[0], 400ms);
    EXPECT_GE(starts[2] - starts[1], 400ms);
}

// Follows the task service's current task and notes every refresh that was
// handed over while another refresh or a discovery had not finished.
struct CycleOverlapWatch {
    std::vector<std::shared_ptr<TaskBase>> refreshes;
    std::vector<std::shared_ptr<TaskBase>> discoveries;
    std::vector<std::string> overlaps;
    StreamSubscription subscription;

    explicit CycleOverlapWatch(MinersTaskService& tasks) {
        subscription = tasks.currentTaskStream().listen([this](const std::shared_ptr<QueuedTask>& queued) {
            if (!queued) return;
            const auto& task = queued->task;
            if (task->isTaskOfType<DiscoverTask>()) {
                if (std::find(discoveries.begin(), discoveries.end(), task) == discoveries.end()) {
                    discoveries.push_back(task);
                }
                return;
            }
            if (!dynamic_cast<const UpdateStatisticsTask*>(task.get())) return;
            if (std::find(refreshes.begin(), refreshes.end(), task) != refreshes.end()) return;
            const auto running = [](const std::shared_ptr<TaskBase>& t) { return !t->finished().has_value(); };
            if (std::any_of(refreshes.begin(), refreshes.end(), running)) {
                overlaps.push_back("refresh " + std::to_string(refreshes.size() + 1) + " beside a refresh");
            }
            if (std::any_of(discoveries.begin(), discoveries.end(), running)) {
                overlaps.push_back("refresh " + std::to_string(refreshes.size() + 1) + " beside a discovery");
            }
            refreshes.push_back(task);
        });
    }
    ~CycleOverlapWatch() { subscription.cancel(); }

    bool refreshRunning() const { return !refreshes.empty() && !refreshes.back()->finished(); }
};

// One tick starts one refresh, and a discovery holds the cycle for its whole
// length, whatever comes in between: a tick whose refresh a discovery
// overtook, the tick that started a rediscovery slower than the refresh
// time, a settings change while tick 1 runs or while a discovery runs. A
// rediscovery aborted by an operator's task leaves the cycle to its tick.
TEST_F(MinersServiceTest, OneRefreshRunsAtATimeAndNoneDuringADiscovery) {
    const QString a = QStringLiteral("10.0.0.1");
    enum class Trigger {
        none,
        rescanDuringRefresh,
        settingsDuringFirstRefresh,
        settingsDuringDiscovery,
        rebootDuringRediscovery
    };
    struct Case {
        const char* name;
        Trigger trigger;
        int64_t rediscoveryIterations;
        std::chrono::milliseconds probeDelay;
        std::size_t refreshesToSee;
        std::size_t discoveriesToSee;
    };
    const std::vector<Case> cases = {
        {"a rediscovery slower than the refresh time", Trigger::none, 3, 700ms, 5, 3},
        {"a re-scan while a refresh runs", Trigger::rescanDuringRefresh, 5, 700ms, 3, 2},
        {"a settings change while tick 1 runs", Trigger::settingsDuringFirstRefresh, 5, 0ms, 3, 1},
        {"a settings change during a discovery", Trigger::settingsDuringDiscovery, 5, 700ms, 2, 1},
        {"a reboot aborting a rediscovery", Trigger::rebootDuringRediscovery, 3, 700ms, 4, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MinersService::resetForTesting();
        network = std::make_shared<FakeNetwork>();
        discoverer = std::make_shared<FakeDiscoverer>(SettingsService::instance(), network);
        auto tasks = MinersTaskService::initialize(discoverer, SettingsService::instance());
        service = MinersService::initialize([](const MinersMap&) {});
        publish(0.3, c.rediscoveryIterations);
        devicesAt({a});
        network->devices[a].refreshDelay = 200ms;
        network->devices[a].probeDelay = c.probeDelay;
        CycleOverlapWatch watch(*tasks);

        service->setNetworkRanges({range(a)});
        std::optional<QCoro::Task<void>> operation;
        if (c.trigger == Trigger::settingsDuringDiscovery) publish(0.3, c.rediscoveryIterations + 1);
        if (c.trigger == Trigger::rescanDuringRefresh || c.trigger == Trigger::settingsDuringFirstRefresh) {
            ASSERT_TRUE(test_support::spinUntil([&] { return watch.refreshRunning(); }, 20s));
            if (c.trigger == Trigger::rescanDuringRefresh) {
                operation.emplace(service->discoverMiners(true));
            } else {
                publish(0.3, c.rediscoveryIterations + 1);
            }
        }
        if (c.trigger == Trigger::rebootDuringRediscovery) {
            ASSERT_TRUE(test_support::spinUntil([&] {
                const auto current = tasks->currentTask();
                return current && current->task->isTaskOfType<DiscoverTask>() && current->task->priority() == 0;
            }, 20s));
            testing::internal::CaptureStdout();
            operation.emplace(service->reboot({}));
            EXPECT_EQ(testing::internal::GetCapturedStdout(), "Task aborted. Ignoring\n");
        }
        ASSERT_TRUE(test_support::spinUntil([&] {
            return watch.refreshes.size() >= c.refreshesToSee && watch.discoveries.size() >= c.discoveriesToSee;
        }, 30s));
        EXPECT_EQ(watch.overlaps, std::vector<std::string>{});
    }
}

// A clean discovery that fails with an error other than an abort (here: the
// task service has no discoverer) starts the refresh cycle again, as one
// that ends well does; the tick it overtook planned nothing.
TEST_F(MinersServiceTest, AFailedCleanDiscoveryRestartsTheCycle) {
    MinersService::resetForTesting();
    auto tasks = MinersTaskService::initialize(nullptr, SettingsService::instance());
    service = MinersService::initialize([](const MinersMap&) {});
    CycleOverlapWatch watch(*tasks);
    publish(0.3, 5);  // starts the cycle
    ASSERT_TRUE(test_support::spinUntil([&] { return !watch.refreshes.empty(); }, 20s));

    service->setNetworkRanges({range(ipA)});
    const std::size_t before = watch.refreshes.size();
    ASSERT_TRUE(test_support::spinUntil([&] { return watch.refreshes.size() >= before + 2; }, 20s));
    EXPECT_TRUE(service->isCyclePlanned());
}

}  // namespace
}  // namespace miners_service_test
