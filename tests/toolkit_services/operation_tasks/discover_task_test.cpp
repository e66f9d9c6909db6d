/*
 * Tests DiscoverTask, which probes each address through a FakeDiscoverer and passes it the miner
 * already known there, if any. Results come in the order the probes finish, and addresses that
 * produce nothing record "Miner not found". Gates in the fake hold back chosen answers, to show
 * that finishing order, not address order, decides the result list.
 */
#include <gtest/gtest.h>

#include "tests/toolkit_services/operation_tasks/operation_tasks_test_support.h"
#include "toolkit_services/models/tasks/implementations/discover_task.h"

using namespace engine_test;
using namespace operation_test;

namespace {

class DiscoverTaskTest : public EngineTest {};

// tsl::ordered_map keeps insertion order, so the addresses follow the range from .1 to .5.
std::vector<QString> ipsOf(const tsl::ordered_map<QString, NetworkRange>& ranges) {
    std::vector<QString> ips;
    for (const auto& [ip, range] : ranges) ips.push_back(ip);
    return ips;
}

}  // namespace

// New miners, changed families and silent known miners are results, in the
// order found; an address with nothing new fails with "Miner not found".
TEST_F(DiscoverTaskTest, ResultsAreTheMinersFoundInTheOrderFound) {
    auto discoverer = std::make_shared<FakeDiscoverer>();
    const NetworkRange range("127.0.0.1-5", "lab", true);
    auto ranges = rangesOf(range);
    auto fresh = FakeMiner::create("127.0.0.2");
    auto silentKnown = FakeMiner::create("127.0.0.3");
    auto answeringKnown = FakeMiner::create("127.0.0.4");
    auto late = FakeMiner::create("127.0.0.5");
    // Only .2 and .5 return new miners, and .3 answers with its existing miner; .1 and .4 produce
    // nothing.
    discoverer->answers = {{"127.0.0.2", fresh}, {"127.0.0.5", late}};
    discoverer->answerExisting = {"127.0.0.3"};
    discoverer->gates["127.0.0.2"] = Completer<void>();
    MinersMap existing;
    existing.insert({"127.0.0.3", silentKnown});
    existing.insert({"127.0.0.4", answeringKnown});

    auto task = TaskBase::create<DiscoverTask>(discoverer, ipsOf(ranges), existing, 10, ranges);
    EXPECT_EQ(task->name(), QStringLiteral("Discover Miners"));
    EXPECT_EQ(task->priority(), 10);
    EXPECT_EQ(task->iterationsCount(), 5);
    // The parallel limit is 256 whatever the number of addresses.
    EXPECT_EQ(task->parallelExecutionsLimit(), 256);
    auto outcome = startCollecting(task);
    // The task cannot finish while one probe is held at its gate.
    EXPECT_FALSE(outcome->done);
    discoverer->gates["127.0.0.2"].complete();
    ASSERT_TRUE(outcome->done);
    ASSERT_FALSE(outcome->error);
    EXPECT_EQ(*outcome->value, (std::vector<std::shared_ptr<Miner>>{silentKnown, late, fresh}));

    ASSERT_EQ(discoverer->calls.size(), 5u);
    for (const auto& call : discoverer->calls) {
        SCOPED_TRACE(call.ip.toStdString());
        EXPECT_EQ(call.range, QStringLiteral("127.0.0.1-5"));
        const auto known = existing.find(call.ip);
        // Each probe gets the range text and the existing miner for its address, or null when none
        // is known.
        EXPECT_EQ(call.existing, known == existing.end() ? nullptr : known->second);
    }
    for (int index : {0, 3}) {
        SCOPED_TRACE(index);
        EXPECT_EQ(task->iterationErrorText(index), QStringLiteral("Miner not found"));
    }
    EXPECT_EQ(task->iterationErrors().size(), 2u);
}

TEST_F(DiscoverTaskTest, PostsNothingAndTakesTheGivenPriority) {
    auto discoverer = std::make_shared<FakeDiscoverer>();
    auto ranges = rangesOf(NetworkRange("127.0.0.1-2"));
    discoverer->answers = {{"127.0.0.1", FakeMiner::create("127.0.0.1")}};
    auto task = TaskBase::create<DiscoverTask>(discoverer, ipsOf(ranges), MinersMap{}, 0, ranges);
    EXPECT_EQ(task->priority(), 0);
    auto outcome = startCollecting(task);
    ASSERT_TRUE(outcome->done);
    EXPECT_EQ(outcome->value->size(), 1u);
    // A discovery posts no notification of its own, even when it finds a miner.
    EXPECT_TRUE(notificator->added.empty());
}
