/*
 * Checks that a long plug-in call does not tie up the worker pool that device requests run on. The
 * pool is shrunk to one worker, and an install-firmware task is started whose scenario makes the
 * plug-in call block until a file appears. While that call is open, statistics are read from a
 * simulated Antminer. Only after that request has finished does the test create the release file
 * and wait for the task's coroutine to report that it has ended.
 */
#include "tests/toolkit_services/plugin_bridge/plugin_bridge_test_support.h"

#include "tests/support/fake_miner.h"
#include "toolkit_services/models/miners/implementations/antminer.h"
#include "toolkit_services/models/tasks/implementations/install_firmware_task/install_firmware_task.h"
#include "tools/device_simulator/device_simulator.h"

namespace plugin_test {
namespace {

// Shared by the coroutine and the test thread, so the test can poll through spinUntil whether the
// task's start has returned.
struct PoolRun {
    bool done = false;
};

// done is set only after start() returns, so it stays false for as long as the plug-in call inside
// the task is blocked.
QCoro::Task<void> runPooled(std::shared_ptr<InstallFirmwareTask> task, std::shared_ptr<PoolRun> running) {
    co_await task->start();
    running->done = true;
}

using PluginCallPoolTest = PluginBridgeTest;

// A plug-in call that blocks for long holds no device worker: a device
// request on a pool of one worker completes while the call still runs.
TEST_F(PluginCallPoolTest, LongCallDoesNotDelayDeviceRequests) {
    // A single worker: if the blocked plug-in call held that worker, the device request below
    // could not run until the release.
    useSettings(AppSettings::defaults().copyWith(std::nullopt, std::nullopt,
                                                 IsolateSettings::defaults().copyWith(1)));
    ASSERT_EQ(IsolateService::instance()->workerCount(), 1);
    // Applies to every install_firmware call (the "*" key): one event that waits for the file "go"
    // in the test's directory, so the call stays open until release("go").
    writeScenario({{"install_firmware", {{"*", {{{"events", {{{"waitForFile", path("go").toStdString()}}}}}}}}}});

    InstallFirmwareTaskParam param;
    param.firmwaresDirectory = QStringLiteral("/srv/firmware");
    param.firmwareName = QStringLiteral("quorrel");
    param.firmwareVersion = QStringLiteral("2.0");
    auto miner = FakeMiner::create(QStringLiteral("127.0.0.9"));
    auto task = TaskBase::create<InstallFirmwareTask>(MinersMap{{miner->ip(), miner}}, param, 1);
    auto running = std::make_shared<PoolRun>();
    // Kept in a local so the coroutine's task object lives to the end of the test body.
    auto coroutine = runPooled(task, running);
    // Waits until the library has recorded the call's start, so the device request below is known
    // to overlap a running call.
    ASSERT_TRUE(test_support::spinUntil([this] { return startedCalls().size() == 1; }, 30s));

    device_simulator::DeviceSimulator sim;
    auto device = sim.addDevice(QStringLiteral("antminer"));
    const QString ip = device->addressText();
    auto antminer = std::make_shared<Antminer>(ip, NetworkRange(ip), SettingsService::instance());
    // No failed updates and a hashrate show that the request completed on the pool of one worker
    // while the call was still open.
    test_support::runTask(antminer->updateStatisticsInfo(false), 60s);
    EXPECT_EQ(antminer->failedUpdates, 0);
    EXPECT_TRUE(antminer->hashrate());

    // The plug-in call is still blocked.
    EXPECT_TRUE(endedCalls().empty());
    // Checked after the device request: the task has not finished, so the request could not have
    // waited for it.
    EXPECT_FALSE(running->done);
    release(QStringLiteral("go"));
    ASSERT_TRUE(test_support::spinUntil([&] { return running->done; }, 60s));
    // Once the file exists, the call ends and the task finishes with no iteration errors.
    EXPECT_TRUE(task->iterationErrors().empty());
}

}  // namespace
}  // namespace plugin_test
