/*
 * Checks that changing the isolate worker count while work runs replaces the pool. Only the
 * request in flight on the old pool fails with "Isolate killed", and every later one runs on the
 * new pool. SetUp starts settings, isolate and miners services with two workers and wide timeouts,
 * and records each task handed to the task service through its current-task stream. A one-time
 * fault rule delays the lowest-address device's answer by 60 s, so the change lands while that
 * request waits. Each test then waits for the task to end and reads its per-IP errors or the
 * miners found. TearDown cancels the subscription before resetting the services and restoring
 * default settings.
 */
#include <gtest/gtest.h>

#include <QString>

#include <algorithm>
#include <memory>
#include <vector>

#include "tests/support/miners_services.h"
#include "tests/support/test_support.h"
#include "toolkit_services/exceptions/error_text.h"
#include "toolkit_services/models/miners/base/miner.h"
#include "toolkit_services/models/settings/app_settings.h"
#include "toolkit_services/models/tasks/base/miners_task/miners_task_base.h"
#include "toolkit_services/services/isolate_service/isolate_service.h"
#include "toolkit_services/services/miners_service/miners_service.h"
#include "toolkit_services/services/miners_task_service/miners_task_service.h"
#include "toolkit_services/services/settings_service/settings_service.h"
#include "tools/device_simulator/device_simulator.h"

namespace {

using namespace std::chrono_literals;
using device_simulator::DeviceSimulator;
using device_simulator::FaultRule;
using device_simulator::SimulatedDevice;

// Reboot path that the simulator both logs and delays, and that the tests look for in each
// device's log.
constexpr const char* kPoolChangeRebootPath = "/api/v1/system/reboot";

// Swallows any error from the reboot so the test only learns that it ended. The outcome is read
// afterwards from the recorded task's per-IP errors.
QCoro::Task<void> rebootAcrossPoolChange(std::shared_ptr<MinersTaskService> service, MinersMap miners,
                            std::shared_ptr<bool> ended) {
    try {
        co_await service->reboot(std::move(miners));
    } catch (...) {
    }
    *ended = true;
}

// The real services over simulated QuorrelOS devices, one step at a time, with
// wide device time-outs; the worker count is changed while the first step runs.
class WorkerCountChangeTest : public ::testing::Test {
public:
    // Device time-outs are 20 s each and the isolate timeout is 120 s, so neither ends the 60 s
    // delayed request before the worker-count change does.
    static AppSettings settingsWith(int64_t workers) {
        AppSettings s = AppSettings::defaults();
        s.timeouts = NetworkTimeoutSettings{20.0, 20.0, 20.0, 20.0, 20.0};
        s.isolates = IsolateSettings::defaults().copyWith(workers, 120.0, 1);
        s.minersService = MinersServiceSettings{0.0, 0};
        return s;
    }

protected:
    void SetUp() override {
        SettingsService::initialize(settingsWith(2));
        IsolateService::initialize();
        auto started = test_support::startMinersServices(settingsWith(2), [](const MinersMap&) {});
        tasks = std::move(started.tasks);
        service = std::move(started.service);
        handed = std::make_shared<std::vector<std::shared_ptr<TaskBase>>>();
        auto kept = handed;
        // The lambda captures its own copy of the shared_ptr rather than this, and skips null
        // entries from the stream.
        _handedSubscription = tasks->currentTaskStream().listen([kept](const std::shared_ptr<QueuedTask>& queued) {
            if (queued) kept->push_back(queued->task);
        });
    }

    void TearDown() override {
        _handedSubscription.cancel();
        MinersService::resetForTesting();
        IsolateService::dispose();
        LoggingService::resetForTesting();
        SettingsService::initialize(AppSettings::defaults());
    }

    // In ascending address order, the order in which discovery probes them.
    std::vector<std::shared_ptr<SimulatedDevice>> addDevices(int count) {
        std::vector<std::shared_ptr<SimulatedDevice>> devices;
        for (int i = 0; i < count; ++i) devices.push_back(sim.addDevice(QStringLiteral("quorrel")));
        // Orders devices by their numeric IPv4 address, so devices[0] is the first one probed or
        // rebooted and gets the delay fault.
        std::sort(devices.begin(), devices.end(), [](const auto& a, const auto& b) {
            return a->address().toIPv4Address() < b->address().toIPv4Address();
        });
        return devices;
    }

    // Scans a copy of the device's request log for any entry whose method and path both match.
    static bool received(const SimulatedDevice& device, const QByteArray& method, const QByteArray& path) {
        const auto log = device.log();
        return std::any_of(log.begin(), log.end(),
                           [&](const auto& entry) { return entry.method == method && entry.path == path; });
    }

    static std::vector<NetworkRange> rangesOf(const std::vector<std::shared_ptr<SimulatedDevice>>& devices) {
        std::vector<NetworkRange> ranges;
        // One single-address range per device; the empty string and true are passed through as
        // given.
        for (const auto& device : devices) ranges.emplace_back(device->ip(), QString(), true);
        return ranges;
    }

    // Hands the ranges over and waits until the discovery has handed its miners on.
    void discover(const std::vector<std::shared_ptr<SimulatedDevice>>& devices) {
        service->setNetworkRanges(rangesOf(devices), false);
        const auto discovery = tasks->currentTask();
        ASSERT_TRUE(discovery);
        // The completer is copied into the predicate, which waits up to 120 s for the discovery to
        // complete.
        const Completer<std::any> done = discovery->completer;
        ASSERT_TRUE(test_support::spinUntil([done] { return done.isCompleted(); }, 120s));
    }

    // The last task handed to the task service with the given name.
    std::shared_ptr<MinersTaskBase> handedTask(const QString& name) const {
        // Walks the recorded tasks from newest to oldest, so the latest task with that name wins.
        // Gives null if none matches or the task is not a MinersTaskBase.
        for (auto it = handed->rbegin(); it != handed->rend(); ++it) {
            if ((*it)->name() == name) return std::dynamic_pointer_cast<MinersTaskBase>(*it);
        }
        return nullptr;
    }

    // Saving settings is the only trigger used. The tests then read workerCount to confirm the
    // pool was rebuilt with the new count.
    static void changeWorkerCount(int64_t workers) { SettingsService::instance()->saveSettings(settingsWith(workers)); }

    DeviceSimulator sim;
    std::shared_ptr<MinersTaskService> tasks;
    std::shared_ptr<MinersService> service;
    std::shared_ptr<std::vector<std::shared_ptr<TaskBase>>> handed;

private:
    StreamSubscription _handedSubscription;
};

TEST_F(WorkerCountChangeTest, OnlyTheRebootInFlightFailsAndEveryLaterOneRunsOnTheNewPool) {
    const auto devices = addDevices(4);
    discover(devices);
    ASSERT_EQ(service->miners().size(), 4u);
    // The first reboot is answered long after the change; later ones at once.
    FaultRule slow = FaultRule::make(FaultRule::delay, QString::fromLatin1(kPoolChangeRebootPath), "POST");
    // One 60 s delay, used once, so only the first reboot request hangs and later requests to that
    // device are answered at once.
    slow.delayMs = 60'000;
    slow.times = 1;
    devices[0]->addFault(slow);

    MinersMap miners;
    for (const auto& device : devices) miners.insert({device->ip(), service->miners().at(device->ip())});
    auto ended = std::make_shared<bool>(false);
    [[maybe_unused]] auto reboot = rebootAcrossPoolChange(tasks, miners, ended);
    // Waits until devices[0] got its reboot while devices[1] has not. This confirms the steps run
    // one at a time and the first is in flight when the count changes.
    ASSERT_TRUE(test_support::spinUntil([&] { return received(*devices[0], "POST", kPoolChangeRebootPath); }, 60s));
    EXPECT_FALSE(received(*devices[1], "POST", kPoolChangeRebootPath));

    changeWorkerCount(3);
    ASSERT_NE(IsolateService::instance(), nullptr);
    EXPECT_EQ(IsolateService::instance()->workerCount(), 3);

    ASSERT_TRUE(test_support::spinUntil([&] { return *ended; }, 120s));
    const auto task = handedTask(QStringLiteral("Reboot"));
    ASSERT_TRUE(task);
    // The first device's error comes from the killed worker. The other three have no error and did
    // receive the reboot, so they ran on the new three-worker pool.
    EXPECT_EQ(errorText(task->getErrorForIp(devices[0]->ip())), QStringLiteral("Isolate killed"));
    for (std::size_t i = 1; i < devices.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(errorText(task->getErrorForIp(devices[i]->ip())), QString());
        EXPECT_TRUE(received(*devices[i], "POST", kPoolChangeRebootPath));
    }
}

// The same check for discovery: the first probe is delayed, the pool shrinks to one worker, and
// the probes after the change still find the other three devices.
TEST_F(WorkerCountChangeTest, DiscoveryProbesAfterTheChangeRunOnTheNewPool) {
    const auto devices = addDevices(4);
    // The first probe stays unanswered until long after the change.
    FaultRule slow = FaultRule::make(FaultRule::delay, QStringLiteral("/"), "GET");
    slow.delayMs = 60'000;
    slow.times = 1;
    devices[0]->addFault(slow);

    service->setNetworkRanges(rangesOf(devices), false);
    const auto discovery = tasks->currentTask();
    ASSERT_TRUE(discovery);
    ASSERT_TRUE(test_support::spinUntil([&] { return received(*devices[0], "GET", "/"); }, 60s));
    EXPECT_FALSE(received(*devices[1], "GET", "/"));

    changeWorkerCount(1);
    EXPECT_EQ(IsolateService::instance()->workerCount(), 1);

    const Completer<std::any> done = discovery->completer;
    ASSERT_TRUE(test_support::spinUntil([done] { return done.isCompleted(); }, 120s));
    // Lets the miners service take the found miners.
    ASSERT_TRUE(test_support::spinUntil([&] { return service->miners().size() >= 3; }, 30s));
    EXPECT_EQ(service->miners().size(), 3u);
    EXPECT_FALSE(service->miners().count(devices[0]->ip()));
    for (std::size_t i = 1; i < devices.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(service->miners().count(devices[i]->ip()));
    }
}

}  // namespace
