/*
 * Tests how MinersService handles a new list of network ranges and operations on its miners. Each
 * hand-over clears the old miners and discovers afresh, and only selected ranges are probed. An
 * address cap refuses oversized selections without touching state, and a discovery overtaken by a
 * later hand-over stores nothing. Operations, refreshes and dispose are also covered. Fixture
 * helpers from the support header drive a fake network. updates records each update callback as
 * the list of known addresses, and MinersTaskService exposes the current task and the task
 * history.
 */
#include "tests/toolkit_services/miners_service/miners_service_test_support.h"

#include "toolkit_services/exceptions/validation_exception.h"

namespace miners_service_test {
namespace {

using Keys = std::vector<QString>;

const QString a = QStringLiteral("10.0.0.1");
const QString b = QStringLiteral("10.0.0.2");
const QString c = QStringLiteral("10.0.0.3");

TEST_F(MinersServiceTest, EachHandOverOfRangesDiscoversAfresh) {
    devicesAt({a, b});
    const std::vector<NetworkRange> ranges{range(QStringLiteral("10.0.0.1-2"))};
    handOver(ranges, false);
    const auto first = known(a);
    handOver(ranges, false);
    // Each hand-over yields two callbacks: an empty list, then the discovered miners. Two
    // hand-overs of two addresses make four probes.
    EXPECT_EQ(*updates, (std::vector<Keys>{{}, {a, b}, {}, {a, b}}));
    EXPECT_EQ(network->eventsOf(QStringLiteral("probe")).size(), 4u);
    // The first discovery's miners were forgotten and disposed.
    EXPECT_NE(known(a), first);
    // The replaced miner was disposed exactly once.
    EXPECT_EQ(std::dynamic_pointer_cast<FakeMiner>(first)->disposeCount, 1);

    // An empty hand-over still produces two callbacks, both empty, and probes nothing.
    handOver({}, false);
    EXPECT_EQ(updates->size(), 6u);
    EXPECT_EQ((*updates)[4], Keys{});
    EXPECT_EQ((*updates)[5], Keys{});
    EXPECT_EQ(network->eventsOf(QStringLiteral("probe")).size(), 4u);
    EXPECT_TRUE(service->miners().empty());

    // Setting empty ranges again adds no callback and leaves no task running.
    service->setNetworkRanges({});
    test_support::spinFor(100ms);
    EXPECT_EQ(updates->size(), 6u);
    EXPECT_EQ(MinersTaskService::instance()->currentTask(), nullptr);
}

TEST_F(MinersServiceTest, TheDiscoveryIsCurrentWithinTheHandOver) {
    devicesAt({a});
    network->devices[a].probeDelay = 50ms;
    service->setNetworkRanges({range(a)});
    // Read right after the call, with no spinning: the discovery must already be current, at
    // priority 10. The selection map already marks a as selected.
    const auto current = MinersTaskService::instance()->currentTask();
    ASSERT_TRUE(current);
    EXPECT_TRUE(current->task->name().startsWith(QStringLiteral("Discover Miners")));
    EXPECT_EQ(current->task->priority(), 10);
    EXPECT_EQ(service->rangesSelection().at(a), true);
    // Waiting for both callbacks lets the discovery finish before teardown.
    ASSERT_TRUE(test_support::spinUntil([&] { return updates->size() >= 2; }));
}

TEST_F(MinersServiceTest, OnlySelectedRangesAreDiscoveredAndAnAddressTakesItsLastRange) {
    devicesAt({a, b, c});
    // Sorted by start (then the longer first): 10.0.0.1-3, 10.0.0.2-3, 10.0.0.3.
    handOver({range(QStringLiteral("10.0.0.3")), range(QStringLiteral("10.0.0.1-3")),
              range(QStringLiteral("10.0.0.2-3")), range(QStringLiteral("10.0.0.9"), false)},
             false);
    EXPECT_EQ(discoverer->ranges, (std::vector<std::pair<QString, QString>>{{a, QStringLiteral("10.0.0.1-3")},
                                                                            {b, QStringLiteral("10.0.0.2-3")},
                                                                            {c, QStringLiteral("10.0.0.3")}}));
    EXPECT_EQ(knownIps(), (Keys{a, b, c}));
    EXPECT_EQ(service->rangesSelection().at(QStringLiteral("10.0.0.9")), false);
}

TEST_F(MinersServiceTest, NoSelectedRangeEmptiesTheMinersAndStillStartsTheCycle) {
    devicesAt({a});
    handOver({range(a)}, false);
    ASSERT_EQ(knownIps(), Keys{a});
    publish(0.3, 5);
    // With no range selected, the miners are cleared and nothing new is probed, yet a cycle still
    // gets planned.
    handOver({range(a, false)});
    EXPECT_TRUE(service->miners().empty());
    EXPECT_EQ(updates->back(), Keys{});
    EXPECT_EQ(network->eventsOf(QStringLiteral("probe")).size(), 1u);
    EXPECT_TRUE(test_support::spinUntil([&] { return service->isCyclePlanned(); }));
}

TEST_F(MinersServiceTest, RefusesRangesAboveTheAddressCapAndKeepsItsMiners) {
    devicesAt({a});
    handOver({range(a)}, false);
    const auto miner = known(a);
    const std::size_t callbacks = updates->size();
    struct Case {
        const char* name;
        std::vector<NetworkRange> ranges;
    };
    // 10.0.0.0-10.15.255.255 holds 1,048,576 addresses.
    const std::vector<Case> cases = {
        {"one address above the cap", {range(QStringLiteral("10.0.0.0-15.255.255")), range(QStringLiteral("11.0.0.1"))}},
        {"a /8", {range(QStringLiteral("10.0.0.0-255.255.255"))}},
    };
    // The cap is 2^20 = 1,048,576 addresses. The first case is 2^20 plus one; a /8 holds 2^24.
    // After each refusal, the miner, its dispose count, the stored ranges, the callback count and
    // the task slot must be exactly as before.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            service->setNetworkRanges(c.ranges);
            // Reached only if setNetworkRanges did not throw.
            ADD_FAILURE() << "accepted";
        } catch (const ValidationException& e) {
            EXPECT_EQ(e.message(), QStringLiteral("The selected ranges hold more than 1048576 addresses"));
        }
        EXPECT_EQ(known(a), miner);
        EXPECT_EQ(miner->disposeCount, 0);
        ASSERT_EQ(service->networkRanges().size(), 1u);
        EXPECT_EQ(service->networkRanges().front().query(), a);
        EXPECT_EQ(updates->size(), callbacks);
        EXPECT_EQ(MinersTaskService::instance()->currentTask(), nullptr);
    }
    // Unselected ranges do not count.
    handOver({range(QStringLiteral("10.0.0.0-255.255.255"), false), range(a)}, false);
    // Only a is known, although the unselected /8 would exceed the cap on its own.
    EXPECT_EQ(knownIps(), Keys{a});
}

TEST_F(MinersServiceTest, AnOvertakenDiscoveryStoresNothingAndDoesNotRestartTheCycle) {
    devicesAt({a, b});
    network->devices[a].probeDelay = 500ms;
    service->setNetworkRanges({range(a)});   // slow, ends last
    service->setNetworkRanges({range(b)});   // fast
    // Waits for the fast discovery's forced read and the first tick's read.
    ASSERT_TRUE(test_support::spinUntil([&] { return network->eventsOf(QStringLiteral("refresh")).size() >= 2; }));
    // Let the slow one end and any cycle it might start run.
    ASSERT_TRUE(test_support::spinUntil([&] { return !MinersTaskService::instance()->currentTask(); }));
    test_support::spinFor(800ms);
    // Only b is stored, although the slow discovery of a ends later.
    EXPECT_EQ(knownIps(), Keys{b});
    // Both clean, the fast one's result, then tick 1 (the refresh's callback and the tick's).
    EXPECT_EQ(*updates, (std::vector<Keys>{{}, {}, {b}, {b}, {b}}));
    // The miner the slow discovery built is released, not kept.
    ASSERT_EQ(network->created.size(), 2u);
    // a's probe is delayed 500 ms, so its miner is created second.
    EXPECT_EQ(network->created[1]->ip(), a);
    EXPECT_EQ(network->created[1]->disposeCount, 1);
    EXPECT_EQ(network->created[0]->disposeCount, 0);
    // Refreshes: b's forced read at discovery, exactly one tick 1, and a's read in the slow discovery.
    const auto refreshes = network->eventsOf(QStringLiteral("refresh"));
    std::vector<std::pair<QString, bool>> seen;
    for (const auto& r : refreshes) seen.emplace_back(r.ip, r.force);
    // force is true for the read during discovery and false for the tick's read.
    EXPECT_EQ(seen, (std::vector<std::pair<QString, bool>>{{b, true}, {b, false}, {a, true}}));
}

// A rediscovery (the timer's) over the ranges of the running clean discovery
// does not overtake it: the clean discovery stores its miners even when the
// rediscovery is then aborted.
TEST_F(MinersServiceTest, ARediscoveryStartedDuringACleanDiscoveryDoesNotOvertakeIt) {
    devicesAt({a});
    network->devices[a].probeDelay = 300ms;
    service->setNetworkRanges({range(a)});
    // The rediscovery becomes the current task at priority 0, below a hand-over's 10.
    auto rediscovery = service->discoverMiners();
    ASSERT_EQ(MinersTaskService::instance()->currentTask()->task->priority(), 0);
    // stdout is captured to check that exactly one abort notice is printed.
    testing::internal::CaptureStdout();
    test_support::runTask(service->reboot({}));  // aborts the rediscovery
    const bool settled = test_support::spinUntil([&] {
        return network->eventsOf(QStringLiteral("refresh")).size() >= 2 &&
               !MinersTaskService::instance()->currentTask();
    });
    const std::string out = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(settled);
    EXPECT_EQ(out, "Task aborted. Ignoring\n");
    // The clean discovery's result stands despite the aborted rediscovery.
    EXPECT_EQ(knownIps(), Keys{a});
    EXPECT_EQ(updates->back(), Keys{a});
}

// A rediscovery over the ranges before a hand-over stores nothing.
TEST_F(MinersServiceTest, ARediscoveryIsOvertakenByALaterHandOver) {
    devicesAt({a});
    handOver({range(QStringLiteral("10.0.0.1-3"))}, false);
    // c's 300 ms probe delay keeps the rediscovery running when the hand-over to b arrives.
    network->devices[c] = FakeNetwork::Device{MinerTypeEnum::quorrel, true, false, 300ms};
    auto rediscovery = service->discoverMiners();  // would find c
    devicesAt({b});
    service->setNetworkRanges({range(b)}, false);
    ASSERT_TRUE(test_support::spinUntil([&] {
        return network->created.size() >= 3 && !MinersTaskService::instance()->currentTask();
    }));
    test_support::spinFor(100ms);
    EXPECT_EQ(knownIps(), Keys{b});
    // c never appears in any callback, so the overtaken rediscovery published nothing.
    for (const auto& keys : *updates) EXPECT_EQ(std::count(keys.begin(), keys.end(), c), 0);
    EXPECT_FALSE(service->isCyclePlanned());
}

TEST_F(MinersServiceTest, OperationsTakeTheKnownMinersOfTheirList) {
    devicesAt({a, b});
    handOver({range(QStringLiteral("10.0.0.1-2"))}, false);
    const std::size_t callbacks = updates->size();
    // Counts reboot calls per miner, a first, then b. It clears calls so each case starts from
    // zero.
    auto rebooted = [&] {
        std::vector<QString> out;
        for (const auto& ip : {a, b}) {
            const auto miner = known(ip);
            const auto count = std::count(miner->calls.begin(), miner->calls.end(), QStringLiteral("reboot"));
            for (int i = 0; i < count; ++i) out.push_back(ip);
            miner->calls.clear();
        }
        return out;
    };
    struct Case {
        const char* name;
        std::vector<QString> ips;
        std::vector<QString> expected;
    };
    const std::vector<Case> cases = {{"an empty list means all", {}, {a, b}},
                                     {"unknown addresses are ignored", {b, QStringLiteral("10.9.9.9")}, {b}},
                                     {"no known miner runs no iteration", {QStringLiteral("10.9.9.9")}, {}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test_support::runTask(service->reboot(c.ips));
        EXPECT_EQ(rebooted(), c.expected);
    }
    // Operations add no update callbacks.
    EXPECT_EQ(updates->size(), callbacks);
    const auto history = MinersTaskService::instance()->taskHistory();
    // Three reboot calls make three history entries; the last found no known miner and ran no
    // iteration.
    ASSERT_EQ(history.size(), 3u);
    EXPECT_EQ(history.back()->iterationsCount(), 0);
    // minersFor returns miners in storage order, a before b, not in the order asked.
    EXPECT_EQ(service->minersFor({b, a}).begin()->first, a);  // the storage's order
}

TEST_F(MinersServiceTest, AnAbortedRefreshIsIgnored) {
    devicesAt({a});
    handOver({range(a)}, false);
    network->devices[a].refreshDelay = 300ms;
    const std::size_t callbacks = updates->size();
    testing::internal::CaptureStdout();
    // The flag is held by shared_ptr and the lambda passes its arguments by value. The coroutine
    // frame keeps its own copies alive, since a capturing lambda's captures would not be copied
    // into the frame.
    struct Flag {
        bool done = false;
    };
    auto refreshed = std::make_shared<Flag>();
    auto refresh = [](std::shared_ptr<MinersService> s, std::shared_ptr<Flag> flag) -> QCoro::Task<void> {
        co_await s->updateSettings(true);
        flag->done = true;
    };
    auto running = refresh(service, refreshed);
    // The refresh is the current task when the reboot arrives and aborts it.
    ASSERT_EQ(MinersTaskService::instance()->currentTask()->task->name(), QStringLiteral("Update statistics"));
    test_support::runTask(service->reboot({a}));
    ASSERT_TRUE(test_support::spinUntil([&] { return refreshed->done; }));
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "Task aborted. Ignoring\n");
    // The aborted refresh skipped its callback; its iteration still ran.
    EXPECT_EQ(updates->size(), callbacks);
    // The second refresh is the aborted task's own iteration, delayed by 300 ms.
    EXPECT_TRUE(test_support::spinUntil([&] { return network->eventsOf(QStringLiteral("refresh")).size() == 2; }));
    ASSERT_EQ(MinersTaskService::instance()->taskHistory().size(), 1u);
    // Only the reboot reaches the history; the aborted refresh is not recorded.
    EXPECT_EQ(MinersTaskService::instance()->taskHistory().front()->name(), QStringLiteral("Reboot"));
}

TEST_F(MinersServiceTest, RefreshAndUnlockOfAllMinersCallBack) {
    devicesAt({a, b});
    handOver({range(QStringLiteral("10.0.0.1-2"))}, false);
    const std::size_t callbacks = updates->size();
    test_support::runTask(service->updateSettings());
    // A refresh of all miners called with no argument gives exactly one callback.
    EXPECT_EQ(updates->size(), callbacks + 1);
    const auto refreshes = network->eventsOf(QStringLiteral("refresh"));
    ASSERT_GE(refreshes.size(), 2u);
    EXPECT_TRUE(refreshes.back().force);  // not quiet: the full read

    test_support::runTask(service->unlockMiners(std::nullopt, QStringLiteral("secret"), false));
    EXPECT_EQ(updates->size(), callbacks + 2);
    // The password given to unlockMiners is kept by the task service as lastPassword.
    EXPECT_EQ(MinersTaskService::instance()->lastPassword(), QStringLiteral("secret"));
    EXPECT_EQ(std::count(known(a)->calls.begin(), known(a)->calls.end(), QStringLiteral("unlock")), 2);
}

TEST_F(MinersServiceTest, DisposeForgetsTheMinersAndStopsTheCycle) {
    devicesAt({a});
    publish(0.2, 5);
    handOver({range(a)});
    ASSERT_TRUE(test_support::spinUntil([&] { return service->isCyclePlanned(); }));
    const auto miner = known(a);
    // dispose clears the miners, cancels the planned cycle and disposes each miner once.
    service->dispose();
    EXPECT_TRUE(service->miners().empty());
    EXPECT_FALSE(service->isCyclePlanned());
    EXPECT_EQ(miner->disposeCount, 1);
    const auto refreshes = network->eventsOf(QStringLiteral("refresh")).size();
    // Publishing again after dispose must not start any refresh or plan a cycle.
    publish(0.2, 4);
    test_support::spinFor(500ms);
    EXPECT_EQ(network->eventsOf(QStringLiteral("refresh")).size(), refreshes);
    EXPECT_FALSE(service->isCyclePlanned());
}

}  // namespace
}  // namespace miners_service_test
