/*
 * Tests how a miner's readings are held as a shared record. readingsRecord returns the same
 * unchanging record until takeReadings takes a new one. A task over several miners makes each
 * miner take its readings when its turn ends, whether the turn succeeded or failed.
 * HeldReadingsMiner sends readingsRecord back to the base Miner version, and its statistics update
 * raises the hashrate by one, so a newly taken record can be told apart from an old one.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "tests/toolkit_services/operation_tasks/operation_tasks_test_support.h"
#include "toolkit_services/models/tasks/implementations/update_statistics_task.h"

using namespace engine_test;
using namespace operation_test;

namespace readings_record_test {

// A recording miner that holds its readings record as a driver's miner does
// (the plain fake gives the readings as they stand at every call).
class HeldReadingsMiner : public RecordingMiner {
public:
    using RecordingMiner::RecordingMiner;
    static std::shared_ptr<HeldReadingsMiner> create(QString ip) {
        auto miner = std::make_shared<HeldReadingsMiner>(std::move(ip), MinerTypeEnum::quorrel);
        // The callback captures a raw pointer, not the shared pointer, so the callback the miner
        // holds does not keep the miner alive.
        auto* self = miner.get();
        miner->onUpdateStatisticsInfo = [self](bool) {
            // Adds one to the hashrate, starting from 0 when it is unset, so the first update
            // gives 1.0.
            self->readings.hashrate = self->readings.hashrate.value_or(0) + 1;
            return succeed();
        };
        return miner;
    }
    // Uses the base Miner record, which is held between takes, instead of the recording fake's
    // version.
    std::shared_ptr<const MinerReadings> readingsRecord() const override { return Miner::readingsRecord(); }
};

class ReadingsRecordTest : public EngineTest {};

TEST_F(ReadingsRecordTest, TheRecordIsTakenAtTheFirstCallAndHeldUntilTakenAgain) {
    auto miner = HeldReadingsMiner::create(QStringLiteral("127.0.0.20"));
    miner->readings.model = QStringLiteral("S19");
    miner->readings.pools = std::vector<MinerPool>{{QStringLiteral("stratum+tcp://a:3333"), QStringLiteral("w"), {}}};
    const auto first = miner->readingsRecord();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->model, QStringLiteral("S19"));
    ASSERT_TRUE(first->pools);
    EXPECT_EQ(first->pools->at(0).user, QStringLiteral("w"));

    miner->readings.model = QStringLiteral("S21");
    // The change to S21 is not seen: the same pointer comes back until takeReadings runs.
    EXPECT_EQ(miner->readingsRecord(), first) << "held until taken again";
    miner->takeReadings();
    const auto second = miner->readingsRecord();
    EXPECT_NE(second, first);
    EXPECT_EQ(second->model, QStringLiteral("S21"));
    EXPECT_EQ(first->model, QStringLiteral("S19")) << "a record once shared never changes";
}

// Each miner of a task takes its readings when its turn ends, whether the
// turn succeeded or failed.
TEST_F(ReadingsRecordTest, AMinersTaskTakesEachMinersReadingsWhenItsTurnEnds) {
    auto refreshed = HeldReadingsMiner::create(QStringLiteral("127.0.0.21"));
    auto failing = HeldReadingsMiner::create(QStringLiteral("127.0.0.22"));
    auto* failingSelf = failing.get();
    // Sets the firmware and then fails. This shows that readings are taken even after a failed
    // turn.
    failing->onUpdateStatisticsInfo = [failingSelf](bool) {
        failingSelf->readings.firmware = QStringLiteral("2.0");
        return failWith(QStringLiteral("no answer"));
    };
    const auto before = refreshed->readingsRecord();
    EXPECT_FALSE(before->hashrate);
    EXPECT_FALSE(failing->readingsRecord()->firmware);

    auto task = TaskBase::create<UpdateStatisticsTask>(mapOf(std::vector{refreshed, failing}), true);
    auto outcome = startCollecting(task);
    ASSERT_TRUE(outcome->done);
    EXPECT_EQ(refreshed->readingsRecord()->hashrate, 1.0);
    EXPECT_EQ(failing->readingsRecord()->firmware, QStringLiteral("2.0"));
    // A record taken before the task stays as it was.
    EXPECT_FALSE(before->hashrate);
}

}  // namespace readings_record_test
