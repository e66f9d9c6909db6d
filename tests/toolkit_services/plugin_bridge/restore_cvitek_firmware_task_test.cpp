/*
 * Tests the restore-CVITEK-firmware step of task chains. The first part uses fake miners and a
 * first step that passes each miner on unchanged. It checks the step's fixed properties, that the
 * step answers the miner it received, and that existing miners are told apart by object identity.
 * The second part runs Antminer drivers against the device simulator and the plug-in library. It
 * checks which miners get a restore call and with what parameter, how plug-in output becomes log
 * records, the step's place in the task service's discovery chain, and the warning left when the
 * library or its export cannot be used.
 */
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

    // Returning the miner unchanged is what the restore step receives as its input when the two
    // are chained in a MultiTask.
    QCoro::Task<std::shared_ptr<Miner>> iterate(int, std::shared_ptr<Miner> miner) override { co_return miner; }
};

TEST(RestoreCvitekFirmwareTaskTest, IsAQuietStepNamedAfterItsOperation) {
    // Built with no miners of its own, so it has no iterations; when chained, its miners come from
    // the step before.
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
    // Results follow the order of the discovered map, and each one is the same object the first
    // step returned.
    EXPECT_EQ(std::any_cast<std::shared_ptr<Miner>>(restore->iterationResultAny(0)), known);
    EXPECT_EQ(std::any_cast<std::shared_ptr<Miner>>(restore->iterationResultAny(1)), found);
    EXPECT_TRUE(restore->isExistingMiner(known));
    EXPECT_FALSE(restore->isExistingMiner(found));
    // Another object at a known address is not the known miner.
    EXPECT_FALSE(restore->isExistingMiner(FakeMiner::create(QStringLiteral("127.0.0.5"))));
}

}  // namespace

#include "tests/toolkit_services/operation_tasks/operation_tasks_test_support.h"
#include "tests/toolkit_services/plugin_bridge/plugin_bridge_test_support.h"
#include "toolkit_services/exceptions/error_text.h"
#include "toolkit_services/models/miners/implementations/antminer.h"
#include "toolkit_services/services/miners_task_service/miners_task_service.h"
#include "tools/device_simulator/device_simulator.h"

namespace plugin_test {
namespace {

// Stock Antminers on the simulator, restored through the stand-in.
class RestoreCvitekTest : public PluginBridgeTest {
protected:
    // The subtype in the device's configuration decides whether isCvitek holds. portSuffix is
    // appended to the address the driver uses. Statistics are read first so the miner's type is
    // known before the chain runs.
    std::shared_ptr<Antminer> antminer(const QString& subtype, const QString& portSuffix = QString()) {
        auto device = sim.addDevice(QStringLiteral("antminer"));
        device->configure({{"miner_type", {{"subtype", subtype.toStdString()}}}});
        const QString ip = device->addressText() + portSuffix;
        auto miner = std::make_shared<Antminer>(ip, NetworkRange(ip), SettingsService::instance());
        test_support::runTask(miner->updateStatisticsInfo(true), 30s);
        return miner;
    }

    // Runs the discovery-like chain over the miners and gives the restore step.
    std::shared_ptr<RestoreCvitekFirmwareTask> runChain(const MinersMap& found, const MinersMap& existing = {}) {
        auto first = TaskBase::create<FoundMinersTask>(found);
        auto restore = TaskBase::create<RestoreCvitekFirmwareTask>(MinersMap{}, existing);
        auto multi = TaskBase::create<MultiTask>(std::vector<std::shared_ptr<TaskBase>>{first, restore},
                                                 std::vector<int>{1});
        test_support::runTask(multi->start(), 60s);
        EXPECT_TRUE(multi->iterationErrors().empty());
        EXPECT_TRUE(restore->iterationErrors().empty());
        // Every found miner is passed through in order, whether or not it was restored.
        for (int i = 0; i < static_cast<int>(found.size()); ++i) {
            EXPECT_EQ(std::any_cast<std::shared_ptr<Miner>>(restore->iterationResultAny(i)),
                      found.values_container().at(static_cast<std::size_t>(i)).second);
        }
        return restore;
    }

    device_simulator::DeviceSimulator sim;
};

// Only new CVITEK stock Antminers are restored: with the address as
// discovered (port kept), SSH port 22 and one attempt's time-outs.
TEST_F(RestoreCvitekTest, RestoresOnlyNewCvitekAntminers) {
    // Every restore call logs one INFO message and then returns a failed result with the text "no
    // ssh".
    writeScenario({{"restore_cvitek_firmware",
                    {{"*", {{{"events", {{{"event", {{"event", "log"}, {"message", {{"message", "restoring"}, {"logLevel", "INFO"}}}}}}}},
                             {"returns", {{"message", {{"isOk", false}, {"message", "no ssh"}}}}}}}}}}});
    auto cvitek = antminer(QStringLiteral("CVCtrl_V1"), QStringLiteral(":80"));
    auto knownCvitek = antminer(QStringLiteral("cvctrl_v2"));
    auto amlogic = antminer(QStringLiteral("AMLCtrl_BHB"));
    // Reported as a stock Antminer but not a simulated Antminer; it gets no restore call.
    auto fake = FakeMiner::create(QStringLiteral("127.0.0.77"), MinerTypeEnum::stockAntminer);
    ASSERT_TRUE(cvitek->isCvitek());
    ASSERT_TRUE(knownCvitek->isCvitek());
    ASSERT_FALSE(amlogic->isCvitek());

    MinersMap found{{cvitek->ip(), cvitek}, {knownCvitek->ip(), knownCvitek}, {amlogic->ip(), amlogic},
                    {fake->ip(), fake}};
    auto restore = runChain(found, MinersMap{{knownCvitek->ip(), knownCvitek}});

    const auto calls = endedCalls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0]["function"], "restore_cvitek_firmware");
    // SSH port 22, with the time-outs of a first attempt: 30 and 240 seconds.
    EXPECT_EQ(calls[0]["param"], "{\"ip\":\"" + cvitek->ip().toStdString() +
                                     "\",\"sshPort\":22,\"connectionTimeoutSec\":30.0,\"installFwTimeoutSec\":240.0}");
    std::vector<QString> texts;
    for (const auto& record : restore->logRecords().recordsOf(0)) texts.push_back(record.text);
    // The plug-in's log line comes first, then the failed result as a WARNING with its message.
    // Both are filed under iteration 0, the cvitek miner, and nothing is filed for iteration 1.
    EXPECT_EQ(texts, (std::vector<QString>{"[INFO] restoring", "[WARNING] no ssh"}));
    EXPECT_TRUE(restore->logRecords().recordsOf(1).empty());
}

// A first discovery through the task service: only the new CVITEK Antminer is
// restored, and every stock Antminer goes on to the chain's unlock, which
// refuses it with the family's error. Both are found and read as unlocked,
// and the chain counts the refusals as its errors.
TEST_F(RestoreCvitekTest, DiscoveryChainHandsStockAntminersToTheUnlock) {
    // Every restore call succeeds at once, with no events.
    writeScenario({{"restore_cvitek_firmware", {{"*", {{{"returns", {{"message", {{"isOk", true}, {"message", "ok"}}}}}}}}}}});
    auto cvitek = antminer(QStringLiteral("CVCtrl_V1"));
    auto amlogic = antminer(QStringLiteral("AMLCtrl_BHB"));
    auto discoverer = std::make_shared<operation_test::FakeDiscoverer>();
    discoverer->answers = {{cvitek->ip(), cvitek}, {amlogic->ip(), amlogic}};
    auto service = MinersTaskService::initialize(discoverer, SettingsService::instance());
    tsl::ordered_map<QString, NetworkRange> ranges;
    for (const auto& miner : {cvitek, amlogic}) ranges.insert({miner->ip(), NetworkRange(miner->ip())});

    auto discovery = service->discoverMiners({cvitek->ip(), amlogic->ip()}, MinersMap{}, ranges, 10);
    ASSERT_TRUE(service->currentTask());
    // Taken before the discovery is awaited, while the chain is still the service's current task.
    const auto chain = service->currentTask()->task;
    const auto found = test_support::runTask(std::move(discovery), 60s);

    EXPECT_EQ(chain->name(), QStringLiteral("Discover Miners, Restore CVITEK firmware, Unlock"));
    EXPECT_EQ(found, (std::vector<std::shared_ptr<Miner>>{cvitek, amlogic}));
    const auto calls = endedCalls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0]["ip"], cvitek->ip().toStdString());
    // No results, because the unlock step refused every miner. Errors are indexed by the miners'
    // order in found.
    EXPECT_EQ(chain->iterationResultsCount(), 0);
    for (int index : {0, 1}) {
        SCOPED_TRACE(index);
        const auto& miner = found[static_cast<std::size_t>(index)];
        EXPECT_TRUE(miner->unlocked());
        EXPECT_EQ(chain->iterationErrorText(index), "[" + miner->ip() + "]: Unlock is not supported for Antminer");
    }
    // Neither refusals nor the chain leave a notification or a history entry here.
    EXPECT_TRUE(notificator->added.empty());
    EXPECT_TRUE(service->taskHistory().empty());
}

// A library that cannot serve the restore leaves a warning; the chain goes on.
TEST_F(RestoreCvitekTest, MissingExportOrLibraryLeavesAWarning) {
    auto cvitek = antminer(QStringLiteral("CVCtrl_V1"));
    // Two ways for the library to fail: one without the restore export, and a path where no
    // library exists. The settings are reapplied after each library change, and the memory log
    // keeps warnings, so exactly one warning is expected per library.
    for (const QString& library : {QString::fromLatin1(PLUGIN_STANDIN_WITHOUT_RESTORE), path("none/librust_ffi_plugin.so")}) {
        SCOPED_TRACE(library.toStdString());
        useLibrary(library);
        useSettings(settingsWithMemoryLevel(LogLevel::warning));
        runChain(MinersMap{{cvitek->ip(), cvitek}});
        const auto warnings = memoryLines(LogLevel::warning, QStringLiteral("[tasks][Restore CVITEK firmware]Error restore CVITEK fw: "));
        ASSERT_EQ(warnings.size(), 1u);
        EXPECT_TRUE(warnings[0].contains(library)) << warnings[0].toStdString();
        EXPECT_TRUE(warnings[0].endsWith(QStringLiteral("\n")));
    }
    // Neither library recorded a call, so the calls file stays empty.
    EXPECT_TRUE(records().empty());
}

}  // namespace
}  // namespace plugin_test
