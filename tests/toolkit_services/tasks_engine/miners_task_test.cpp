/*
 * Tests a miners task built over GatedMiner instances. Iterations follow the map's insertion
 * order; miners without a gate fail at the call, and their errors are looked up by IP. An empty
 * map finishes at once and posts a success notification.
 */
#include <gtest/gtest.h>

#include "tests/toolkit_services/tasks_engine/engine_test_support.h"

using namespace engine_test;

namespace {

class MinersTaskTest : public EngineTest {};

}  // namespace

// Miners are taken in the map's insertion order (not IP-text order); an
// operation the family lacks fails at the call and is recorded for its miner.
TEST_F(MinersTaskTest, TakesMinersInMapOrderAndRecordsErrorsPerIp) {
    const std::vector<QString> ips = {"127.0.0.10", "127.0.0.9", "127.0.0.2:4029", "127.0.0.100"};
    MinersMap miners;
    std::vector<std::shared_ptr<GatedMiner>> all;
    for (const auto& ip : ips) {
        auto miner = std::make_shared<GatedMiner>(ip);
        all.push_back(miner);
        miners[ip] = miner;
    }
    // The same map is run with limits 1 and 0. Gates are emplaced again on each round, because
    // gates completed in the previous round would let those reboots finish at once.
    for (int limit : {1, 0}) {
        SCOPED_TRACE(limit);
        // 127.0.0.9 and 127.0.0.2:4029 have no gate: they fail at the call.
        all[0]->gate.emplace();
        all[3]->gate.emplace();
        auto task = TaskBase::create<RebootingTask>(miners, true, "Reboot", limit);
        EXPECT_EQ(task->iterationsCount(), 4);
        // Before start, no iteration is mapped to an IP yet.
        EXPECT_FALSE(task->getIpByIteration(0).has_value());
        EXPECT_FALSE(task->getErrorForIp("127.0.0.10"));

        auto outcome = startCollecting(task);
        // The two gated reboots are still waiting, so start() has not finished.
        EXPECT_FALSE(outcome->done);
        all[0]->gate->complete();
        all[3]->gate->complete();
        ASSERT_TRUE(outcome->done);
        ASSERT_FALSE(outcome->error);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(task->getIpByIteration(i), ips[static_cast<std::size_t>(i)]);
            EXPECT_EQ(task->ipIterations().at(ips[static_cast<std::size_t>(i)]), i);
        }
        EXPECT_FALSE(task->getIpByIteration(4).has_value());
        EXPECT_FALSE(task->getErrorForIp("127.0.0.10"));
        EXPECT_FALSE(task->getErrorForIp("127.0.0.100"));
        EXPECT_EQ(errorText(task->getErrorForIp("127.0.0.9")),
                  QStringLiteral("[127.0.0.9]: Reboot is not supported for Avalon"));
        EXPECT_EQ(errorText(task->getErrorForIp("127.0.0.2:4029")),
                  QStringLiteral("[127.0.0.2:4029]: Reboot is not supported for Avalon"));
        EXPECT_FALSE(task->getErrorForIp("127.0.0.55"));
        // Only the two gated miners produce results; the two ungated ones have errors.
        EXPECT_EQ(task->iterationResultsCount(), 2);
    }
}

TEST_F(MinersTaskTest, EmptyMapCompletesAtOnce) {
    // A task over an empty map has no iterations, so start() finishes with nothing to wait for.
    auto task = TaskBase::create<RebootingTask>(MinersMap{}, false);
    EXPECT_TRUE(notificator->added.empty());
    auto outcome = startCollecting(task);
    ASSERT_TRUE(outcome->done);
    EXPECT_FALSE(outcome->error);
    ASSERT_EQ(notificator->added.size(), 1u);
    EXPECT_EQ(notificator->added[0]->title, QStringLiteral("Task successfully completed"));
}
