/*
 * Runs the real Quorrel drivers and tasks against simulated devices on loopback, and checks what
 * each task sent by reading the device's request log. Each test adds a device to the fixture's
 * simulator and builds a Quorrel for its address. Most tests then unlock the miner and read its
 * statistics and settings before a task runs, because the clone and network tasks work from the
 * settings last read. Tasks are started through runFor and driven to the end by runTask. Results
 * are read back per IP with getErrorForIp, and from the POST bodies the device recorded for the
 * settings endpoint.
 */
#include <gtest/gtest.h>

#include "tests/support/driver_test_support.h"
#include "tests/toolkit_services/operation_tasks/operation_tasks_test_support.h"
#include "toolkit_services/models/miners/implementations/quorrel.h"
#include "toolkit_services/models/tasks/implementations/change_pools_task/change_pools_task.h"
#include "toolkit_services/models/tasks/implementations/quorrel_clone_settings_task.h"
#include "toolkit_services/models/tasks/implementations/quorrel_configure_network/quorrel_configure_network_task.h"
#include "toolkit_services/services/isolate_service/isolate_service.h"
#include "tools/device_simulator/device_simulator.h"

using namespace engine_test;
using namespace operation_test;
using device_simulator::SimulatedDevice;
using nlohmann::ordered_json;

namespace {

// Real QuorrelOS drivers against simulated devices on loopback.
class QuorrelTasksTest : public EngineTest {
public:
    // Runs once for the whole suite, before any test. The settings service must be initialized
    // before any Quorrel is built, because minerFor passes SettingsService::instance() to each
    // one.
    static void SetUpTestSuite() {
        SettingsService::initialize(AppSettings::defaults());
        IsolateService::initialize();
    }
    // Disposes the isolate service once, after the last test of the suite.
    static void TearDownTestSuite() { IsolateService::dispose(); }

    // Each call adds another simulated quorrel device, so a test that needs several miners calls
    // it once for each.
    std::shared_ptr<SimulatedDevice> addDevice() { return sim.addDevice(QStringLiteral("quorrel")); }

    // Builds a fresh Quorrel on which no unlock or read has run yet. The network test uses this to
    // get a miner whose settings were never received.
    static std::shared_ptr<Quorrel> minerFor(const SimulatedDevice& device) {
        const QString ip = device.ip();
        // The network range is made from the device's own IP alone.
        return std::make_shared<Quorrel>(ip, NetworkRange(ip), SettingsService::instance());
    }

    // Unlocked, with info and settings read.
    static std::shared_ptr<Quorrel> readMiner(const SimulatedDevice& device) {
        auto miner = minerFor(device);
        // Unlock runs first. The statistics read fills info(), which the MAC test needs. The
        // settings read fills settings(), which the clone and network tasks compare against and
        // write over.
        test_support::runTask(miner->unlock(UnlockMethod::passwordMethod("brisk")));
        test_support::runTask(miner->updateStatisticsInfo(true));
        test_support::runTask(miner->updateSettingsInfo());
        return miner;
    }

    // Collects the parsed JSON body of each POST to /api/v1/settings, in log order. An empty
    // vector means no settings write reached the device. A body that is not JSON makes parse
    // throw.
    static std::vector<ordered_json> settingsPosts(const SimulatedDevice& device) {
        std::vector<ordered_json> bodies;
        for (const auto& entry : device.log()) {
            if (entry.method == "POST" && entry.path == "/api/v1/settings") {
                bodies.push_back(ordered_json::parse(entry.body.toStdString()));
            }
        }
        return bodies;
    }

    // gtest builds a new fixture for each test, so every test gets its own simulator and never
    // sees devices added by another test.
    device_simulator::DeviceSimulator sim;
};

// Wraps startAny in a coroutine so that runTask can drive any TaskBase subclass to completion.
QCoro::Task<void> runFor(std::shared_ptr<TaskBase> task) { co_await task->startAny(); }

}  // namespace

// {mac} reads the info record; a stock Antminer in the same task fails alone.
TEST_F(QuorrelTasksTest, MacInsertionOnQuorrelAndOnStockAntminer) {
    auto device = addDevice();
    auto quorrel = readMiner(*device);
    ASSERT_TRUE(quorrel->info() && quorrel->info()->system);
    const QString mac = quorrel->info()->system->networkStatus.mac;
    ASSERT_FALSE(mac.isEmpty());
    // A recording fake at a fixed address. It records its calls, so the test can prove the task
    // never reached it.
    auto antminer = RecordingMiner::create("10.0.0.7", MinerTypeEnum::stockAntminer);

    MinersMap miners;
    miners.insert({antminer->ip(), antminer});
    miners.insert({quorrel->ip(), quorrel});
    // Only the first pool has a change; the other two have none. With MAC M the user "w{mac}.{n}"
    // is expected to become "wM.1", as the last check shows.
    auto task = TaskBase::create<ChangePoolsTask>(
        miners, std::vector<std::optional<PoolChange>>{
                    PoolChange(PoolMarker::edit, "stratum+tcp://p.invalid:1", "w{mac}.{n}", "x"), std::nullopt,
                    std::nullopt});
    test_support::runTask(runFor(task));
    EXPECT_EQ(errorText(task->getErrorForIp("10.0.0.7")),
              QStringLiteral("MAC address insertions is not supported for MinerTypeEnum.stockAntminer"));
    // The Antminer fails before any call reaches it, while the Quorrel in the same task still
    // succeeds.
    EXPECT_TRUE(antminer->calls.empty());
    EXPECT_FALSE(task->getErrorForIp(quorrel->ip()));
    const auto posts = settingsPosts(*device);
    // Exactly one settings write reached the simulated device.
    ASSERT_EQ(posts.size(), 1u);
    const auto& pools = posts[0]["miner"]["pools"];
    ASSERT_TRUE(pools.is_array());
    ASSERT_GE(pools.size(), 1u);
    EXPECT_EQ(pools[0]["user"], ("w" + mac + ".1").toStdString());
}

// A miner that already holds the map is skipped with nothing sent; a changed
// value (also inside a list) is written as given.
TEST_F(QuorrelTasksTest, CloneSkipsMinersThatAlreadyHoldTheSettings) {
    auto device = addDevice();
    auto miner = readMiner(*device);
    ASSERT_TRUE(miner->settings());
    // Expected to match what the device already holds, so the task skips. The list 1,2,3 is
    // compared element by element.
    const ordered_json same = {{"miner", {{"cooling", {{"fan_min_count", 4}}}}},
                               {"layout", {{"order", ordered_json::array({1, 2, 3})}}}};
    auto skip = TaskBase::create<QuorrelCloneSettingsTask>(mapOf(std::vector{miner}), same);
    EXPECT_EQ(skip->name(), QStringLiteral("Clone settings"));
    test_support::runTask(runFor(skip));
    EXPECT_EQ(errorText(skip->getErrorForIp(miner->ip())),
              QStringLiteral("Skipped: Miner is already configured with this settings."));
    EXPECT_TRUE(settingsPosts(*device).empty());

    // Only the list order differs from the settings held, and that counts as a change, so this
    // clone is written.
    const ordered_json reordered = {{"miner", {{"cooling", {{"fan_min_count", 4}}}}},
                                    {"layout", {{"order", ordered_json::array({3, 2, 1})}}}};
    auto write = TaskBase::create<QuorrelCloneSettingsTask>(mapOf(std::vector{miner}), reordered);
    test_support::runTask(runFor(write));
    EXPECT_FALSE(write->getErrorForIp(miner->ip()));
    // The body sent is exactly the clone map, not the clone merged into the settings read.
    ASSERT_EQ(settingsPosts(*device), std::vector<ordered_json>{reordered});
    // The first iteration result reports that the miner restarts after the write.
    EXPECT_EQ(write->iterationResults().at(0).second, MinerRestartResponse::withRestart());

    // A miner that is not a Quorrel is refused with a generic message, without any comparison.
    auto notQuorrel = RecordingMiner::create("10.0.0.8", MinerTypeEnum::stockAntminer);
    auto refused = TaskBase::create<QuorrelCloneSettingsTask>(mapOf(std::vector{notQuorrel}), same);
    test_support::runTask(runFor(refused));
    EXPECT_EQ(errorText(refused->getErrorForIp("10.0.0.8")), QStringLiteral("This operation is not supported"));
}

// A clone the target took shows in its readings at once, before any new read,
// and a second clone of the same map is then skipped; a refused write leaves
// the settings as they were read.
TEST_F(QuorrelTasksTest, ACloneTheTargetTookIsHeldAsSent) {
    const ordered_json clone = {{"miner", {{"overclock", {{"preset", "p5"}}}, {"cooling", {{"fan_min_count", 2}}}}},
                                {"layout", {{"columns", 2}, {"order", ordered_json::array({2, 1})}}}};
    struct Case {
        const char* name;
        bool refused;
        const char* preset;
        int fanMinCount;
    };
    // Each case gives the preset and minimum fan count expected after the task. "taken" shows the
    // cloned p5 and 2; "refused" keeps the values read, p2 and 4.
    const std::vector<Case> cases = {{"taken", false, "p5", 2}, {"refused", true, "p2", 4}};
    // Without a presenter the driver waits for its settings reads: none runs behind the test.
    NotificationService::resetForTesting();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto device = addDevice();
        auto miner = readMiner(*device);
        ASSERT_EQ(miner->minerPreset(), QStringLiteral("p2"));
        if (c.refused) {
            // Makes the device answer the settings POST with an error status, so the write fails.
            device->addFault(device_simulator::FaultRule::make(device_simulator::FaultRule::errorStatus,
                                                               QStringLiteral("/api/v1/settings"), "POST"));
        }
        // Clearing the log here means the GET check below sees only the requests the task made.
        device->clearLog();
        auto task = TaskBase::create<QuorrelCloneSettingsTask>(mapOf(std::vector{miner}), clone);
        test_support::runTask(runFor(task));
        EXPECT_EQ(task->getErrorForIp(miner->ip()) != nullptr, c.refused);
        EXPECT_EQ(miner->minerPreset(), QString::fromLatin1(c.preset));
        const auto& held = miner->settings().value();
        EXPECT_EQ(held["miner"]["cooling"]["fan_min_count"], c.fanMinCount);
        // What was not sent stays as read.
        EXPECT_EQ(miner->topPreset(), QStringLiteral("p4"));
        EXPECT_EQ(held["miner"]["cooling"]["mode"]["name"], "auto");
        EXPECT_EQ(miner->host(), QStringLiteral("quorrel-sim"));
        // columns was sent as 2. A refused write keeps the 3 that was read from the device.
        EXPECT_EQ(held["layout"]["columns"], c.refused ? 3 : 2);
        // No GET may appear: the held settings come from what was sent, not from a new read.
        for (const auto& entry : device->log()) EXPECT_NE(entry.method, "GET") << entry.path.constData();
        if (c.refused) continue;

        // Now that the sent values are held, the same clone matches and is skipped, so the POST
        // count stays at one.
        auto again = TaskBase::create<QuorrelCloneSettingsTask>(mapOf(std::vector{miner}), clone);
        test_support::runTask(runFor(again));
        EXPECT_EQ(errorText(again->getErrorForIp(miner->ip())),
                  QStringLiteral("Skipped: Miner is already configured with this settings."));
        EXPECT_EQ(settingsPosts(*device).size(), 1u);
    }
}

// Checks the comparison alone, with no device. As the cases show, maps in the clone are matched
// key by key as a subset of the settings. Lists must be equal in length and order, but maps inside
// them may list their keys in any order. A number matches the same value whether it is an integer
// or a real.
TEST_F(QuorrelTasksTest, AlreadyConfiguredTest) {
    const ordered_json settings = {
        {"miner", {{"overclock", {{"preset", "p2"}, {"globals", {{"volt", 1340}, {"freq", 525}}}}}}},
        {"layout", {{"columns", ordered_json::array({{{"id", 1}, {"w", 2}}, {{"id", 2}, {"w", 3}}})}}},
        {"ui", "dark"}};
    struct Case {
        const char* name;
        ordered_json clone;
        bool configured;
    };
    const std::vector<Case> cases = {
        {"nested subset", {{"miner", {{"overclock", {{"globals", {{"freq", 525}}}}}}}}, true},
        {"nested value differs", {{"miner", {{"overclock", {{"globals", {{"freq", 600}}}}}}}}, false},
        {"missing key", {{"miner", {{"network", {{"dhcp", true}}}}}}, false},
        {"map against a text", {{"ui", {{"theme", "dark"}}}}, false},
        {"equal list, keys in another order",
         {{"layout", {{"columns", ordered_json::array({{{"w", 2}, {"id", 1}}, {{"w", 3}, {"id", 2}}})}}}}, true},
        {"list order differs",
         {{"layout", {{"columns", ordered_json::array({{{"id", 2}, {"w", 3}}, {{"id", 1}, {"w", 2}}})}}}}, false},
        {"shorter list", {{"layout", {{"columns", ordered_json::array({{{"id", 1}, {"w", 2}}})}}}}, false},
        {"integer against real", {{"miner", {{"overclock", {{"globals", {{"volt", 1340.0}}}}}}}}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(QuorrelCloneSettingsTask::isAlreadyConfigured(c.clone, settings), c.configured);
    }
    // With no settings read, the answer is false even for a clone that would otherwise match.
    EXPECT_FALSE(QuorrelCloneSettingsTask::isAlreadyConfigured(cases[0].clone, std::nullopt));
}

// The network step writes {"network": record} over the settings last read,
// and refuses a miner whose settings were never read or that has no change.
TEST_F(QuorrelTasksTest, ConfigureNetworkWritesTheNewRecord) {
    auto device = addDevice();
    auto miner = readMiner(*device);
    // "unread" has a change but no settings read; "missing" has settings read but no change. Each
    // fails with its own message.
    auto unread = minerFor(*addDevice());
    auto missing = readMiner(*addDevice());
    QuorrelConfigureNetworkTask::Changes changes;
    // The CSV fields, in order, become the hostname, the dhcp flag, the address, the netmask, the
    // gateway and the DNS server of the record expected below.
    changes.insert({miner->ip(), MinerNetworkConfigChange::fromCsvFileLine(
                                     miner->ip() + ",rig1,false,10.9.0.5,255.255.255.0,10.9.0.1,10.9.0.53,", 1)});
    // A change with only dhcp set true. It is never written, because this miner's settings were
    // never read.
    changes.insert({unread->ip(), MinerNetworkConfigChange::fromCsvFileLine(unread->ip() + ",,true", 2)});
    MinersMap miners;
    for (const auto& m : {miner, unread, missing}) miners.insert({m->ip(), m});
    auto task = TaskBase::create<QuorrelConfigureNetworkTask>(miners, changes);
    test_support::runTask(runFor(task));

    EXPECT_FALSE(task->getErrorForIp(miner->ip()));
    // The body holds only the network record, with enable_network_check false. None of the other
    // settings read are sent back.
    const ordered_json expected = {{"network",
                                    {{"dhcp", false},
                                     {"dnsservers", ordered_json::array({"10.9.0.53"})},
                                     {"gateway", "10.9.0.1"},
                                     {"hostname", "rig1"},
                                     {"ipaddress", "10.9.0.5"},
                                     {"netmask", "255.255.255.0"},
                                     {"enable_network_check", false}}}};
    EXPECT_EQ(settingsPosts(*device), std::vector<ordered_json>{expected});
    EXPECT_EQ(errorText(task->getErrorForIp(unread->ip())),
              QStringLiteral("Can not create network configuration due settings not received for miner ") +
                  unread->ip());
    EXPECT_EQ(errorText(task->getErrorForIp(missing->ip())),
              QStringLiteral("Network configuration not found for miner with ip ") + missing->ip());
}
