#include <gtest/gtest.h>

#include <memory>

#include "tests/support/fake_miner.h"
#include "tests/support/test_support.h"
#include "toolkit_services/models/tasks/base/multi_task.h"
#include "toolkit_services/models/tasks/implementations/install_firmware_task/restore_cvitek_firmware_task.h"

namespace {

// The first step of a chain: answers the miner of its iteration.
class FoundMinersTask : public VoidResultMinersTask<std::shared_ptr<Miner>> {
public:
    explicit FoundMinersTask(MinersMap miners)
        : VoidResultMinersTask(std::move(miners), true, QStringLiteral("Found")) {}

    QCoro::Task<std::shared_ptr<Miner>> iterate(int, std::shared_ptr<Miner> miner) override { co_return miner; }
};

TEST(RestoreCvitekFirmwareTaskTest, IsAQuietStepNamedAfterItsOperation) {
    auto task = TaskBase::create<RestoreCvitekFirmwareTask>(MinersMap{}, MinersMap{});
    EXPECT_EQ(task->name(), QStringLiteral("Restore CVITEK firmware"));
    EXPECT_TRUE(task->quiet());
    EXPECT_FALSE(task->detailed());
    EXPECT_EQ(task->priority(), 0);
    EXPECT_EQ(task->iterationsCount(), 0);
}

// Chained behind a discovery step, it answers the very miner it received.
TEST(RestoreCvitekFirmwareTaskTest, ChainedAnswersTheMinerOfTheStepBefore) {
    auto known = FakeMiner::create(QStringLiteral("127.0.0.5"));
    auto found = FakeMiner::create(QStringLiteral("127.0.0.6"));
    MinersMap discovered{{known->ip(), known}, {found->ip(), found}};
    MinersMap existing{{known->ip(), known}};

    auto first = TaskBase::create<FoundMinersTask>(discovered);
    auto restore = TaskBase::create<RestoreCvitekFirmwareTask>(MinersMap{}, existing);
    auto multi = TaskBase::create<MultiTask>(std::vector<std::shared_ptr<TaskBase>>{first, restore},
                                             std::vector<int>{1});
    test_support::runTask(multi->start());

    EXPECT_TRUE(restore->iterationErrors().empty());
    ASSERT_EQ(restore->iterationResultsCount(), 2);
    EXPECT_EQ(std::any_cast<std::shared_ptr<Miner>>(restore->iterationResultAny(0)), known);
    EXPECT_EQ(std::any_cast<std::shared_ptr<Miner>>(restore->iterationResultAny(1)), found);
    EXPECT_TRUE(restore->isExistingMiner(known));
    EXPECT_FALSE(restore->isExistingMiner(found));
    // Another object at a known address is not the known miner.
    EXPECT_FALSE(restore->isExistingMiner(FakeMiner::create(QStringLiteral("127.0.0.5"))));
}

}  // namespace
