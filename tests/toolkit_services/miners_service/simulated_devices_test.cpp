#include <gtest/gtest.h>

#include <QString>

#include <memory>
#include <string>
#include <vector>

#include "tests/support/miners_services.h"
#include "tests/support/test_support.h"
#include "tests/support/worker_pool_suite.h"
#include "toolkit_services/models/miners/base/miner.h"
#include "toolkit_services/models/settings/app_settings.h"
#include "toolkit_services/services/isolate_service/isolate_service.h"
#include "toolkit_services/services/logging_service/logging_service.h"
#include "toolkit_services/services/miner_discoverer/miner_discoverer.h"
#include "toolkit_services/services/miners_service/miners_service.h"
#include "toolkit_services/services/miners_task_service/miners_task_service.h"
#include "toolkit_services/services/notification_service/notification_service.h"
#include "toolkit_services/services/settings_service/settings_service.h"
#include "tools/device_simulator/device_simulator.h"

namespace {

using namespace std::chrono_literals;
using device_simulator::DeviceSimulator;
using device_simulator::FaultRule;
using device_simulator::RequestLogEntry;
using device_simulator::SimulatedDevice;

// The miners service over simulated QuorrelOS devices, with the real
// discoverer and worker pool; refresh time 1 s, a rediscovery every 3 ticks.
// Time-outs are wide: no read may fail because the machine is busy.
class MinersServiceDevicesTest : public test_support::WorkerPoolSuite<MinersServiceDevicesTest> {
public:
    static AppSettings settings() {
        AppSettings s = AppSettings::defaults();
        s.timeouts = NetworkTimeoutSettings{10.0, 10.0, 10.0, 10.0, 10.0};
        s.minersService = MinersServiceSettings{1.0, 3};
        return s;
    }

protected:
    void SetUp() override {
        auto log = maps;
        auto started = test_support::startMinersServices(settings(), [log](const MinersMap& m) { log->push_back(m); });
        service = std::move(started.service);
    }
    void TearDown() override {
        MinersService::resetForTesting();
        test_support::spinFor(100ms);
    }

    // "P" for a probe (GET /), "S" for a summary read, in the order the device got them.
    static std::string reads(const SimulatedDevice& device) {
        std::string out;
        for (const auto& entry : device.log()) {
            if (entry.method != "GET") continue;
            if (entry.path == "/") out += 'P';
            if (entry.path == "/api/v1/summary") out += 'S';
        }
        return out;
    }

    // The passwords of the unlock requests the device got, in order.
    static std::vector<std::string> unlockRequests(const SimulatedDevice& device) {
        std::vector<std::string> out;
        for (const auto& entry : device.log()) {
            if (entry.method == "POST" && entry.path == "/api/v1/unlock") out.push_back(entry.body.toStdString());
        }
        return out;
    }

    // Found, and unlocked with the configured password.
    void discoverUnlocked(const std::shared_ptr<SimulatedDevice>& device) {
        service->setNetworkRanges({NetworkRange(device->ip(), QString(), true)});
        ASSERT_TRUE(test_support::spinUntil([&] {
            const auto it = service->miners().find(device->ip());
            return it != service->miners().end() && it->second->unlocked();
        }, 30s));
    }

    static std::vector<RequestLogEntry> summaries(const SimulatedDevice& device) {
        std::vector<RequestLogEntry> out;
        for (const auto& entry : device.log()) {
            if (entry.path == "/api/v1/summary") out.push_back(entry);
        }
        return out;
    }

    DeviceSimulator sim;
    std::shared_ptr<MinersService> service;
    std::shared_ptr<std::vector<MinersMap>> maps = std::make_shared<std::vector<MinersMap>>();
};

TEST_F(MinersServiceDevicesTest, RequestsFollowTheRefreshCycle) {
    const auto device = sim.addDevice(QStringLiteral("quorrel"));
    service->setNetworkRanges({NetworkRange(device->ip(), QString(), true)});
    // Discovery: the probe, the full read, the read after the unlock; ticks 1
    // and 2 read the summary; tick 3 rediscovers (probe and full read), and
    // its end starts tick 1 at once; then tick 2, and tick 3 again.
    ASSERT_TRUE(test_support::spinUntil([&] { return reads(*device).size() >= 12; }, 30s));
    EXPECT_EQ(reads(*device).substr(0, 12), "PSSSSPSSSPSS");
    const auto summary = summaries(*device);
    ASSERT_GE(summary.size(), 4u);
    // Tick 2 follows tick 1 by the refresh time, not at once; half of it leaves
    // room for a first request that reached the device late.
    EXPECT_GE(summary[3].received - summary[2].received, 500ms);
}

TEST_F(MinersServiceDevicesTest, AMinerWhoseStatisticsFailIsDroppedAndFoundAgain) {
    const auto steady = sim.addDevice(QStringLiteral("quorrel"));
    const auto failing = sim.addDevice(QStringLiteral("quorrel"));
    service->setNetworkRanges(
        {NetworkRange(steady->ip(), QString(), true), NetworkRange(failing->ip(), QString(), true)});
    ASSERT_TRUE(test_support::spinUntil([&] { return service->miners().size() == 2; }, 30s));
    const auto first = service->miners().at(failing->ip());
    failing->failStatistics(4);
    // Four failed refreshes; the tick after them drops the miner.
    ASSERT_TRUE(test_support::spinUntil([&] { return !service->miners().count(failing->ip()); }, 30s));
    EXPECT_EQ(first->failedUpdates, 4);
    ASSERT_FALSE(maps->empty());
    EXPECT_TRUE(maps->back().count(steady->ip()));
    // It answers the probe and its statistics again: the next rediscovery finds a new miner.
    ASSERT_TRUE(test_support::spinUntil([&] { return service->miners().count(failing->ip()) == 1; }, 30s));
    EXPECT_NE(service->miners().at(failing->ip()), first);
}

// A fleet with two passwords: the configured one, and a miner's own that the
// operator typed last. A re-scan, and a rediscovery that finds a dropped
// miner again, try each new miner with the typed password, then with the
// configured one: none is left locked.
TEST_F(MinersServiceDevicesTest, NewMinersOfAFleetWithTwoPasswordsAreAllUnlocked) {
    const auto common = sim.addDevice(QStringLiteral("quorrel"));  // the configured password
    const auto own = sim.addDevice(QStringLiteral("quorrel"), {{"password", "own"}});
    service->setNetworkRanges({NetworkRange(common->ip(), QString(), true), NetworkRange(own->ip(), QString(), true)});
    ASSERT_TRUE(test_support::spinUntil([&] { return service->miners().size() == 2; }, 30s));
    EXPECT_TRUE(service->miners().at(common->ip())->unlocked());
    EXPECT_FALSE(service->miners().at(own->ip())->unlocked());
    test_support::runTask(service->unlockMiners(std::nullopt, QStringLiteral("own"), true), 60s);
    ASSERT_TRUE(service->miners().at(own->ip())->unlocked());

    test_support::runTask(service->discoverMiners(true), 60s);
    ASSERT_EQ(service->miners().size(), 2u);
    for (const auto& [ip, miner] : service->miners()) EXPECT_TRUE(miner->unlocked()) << ip.toStdString();

    const auto dropped = service->miners().at(common->ip());
    common->failStatistics(4);
    ASSERT_TRUE(test_support::spinUntil([&] {
        const auto it = service->miners().find(common->ip());
        return it != service->miners().end() && it->second != dropped && it->second->unlockAttempted;
    }, 60s));
    EXPECT_TRUE(service->miners().at(common->ip())->unlocked());
    EXPECT_TRUE(service->miners().at(own->ip())->unlocked());
}

// After a password change the miners that took it are unlocked with the new
// password by the later unlocks: the one after a key removal, a re-scan's.
TEST_F(MinersServiceDevicesTest, MinersThatTookANewPasswordAreUnlockedWithItLater) {
    const auto changed = sim.addDevice(QStringLiteral("quorrel"));
    const auto kept = sim.addDevice(QStringLiteral("quorrel"));
    service->setNetworkRanges({NetworkRange(changed->ip(), QString(), true), NetworkRange(kept->ip(), QString(), true)});
    ASSERT_TRUE(test_support::spinUntil([&] {
        return service->miners().size() == 2 && service->miners().at(changed->ip())->unlocked() &&
               service->miners().at(kept->ip())->unlocked();
    }, 30s));
    test_support::runTask(service->changePassword(QStringLiteral("brisk"), {changed->ip()}, QStringLiteral("n3w")), 60s);
    ASSERT_EQ(changed->state()["password"], "n3w");
    const auto unlockedBoth = [&] {
        std::string out;
        for (const auto& [ip, miner] : service->miners()) out += miner->unlocked() ? 'U' : 'L';
        return out;
    };
    EXPECT_EQ(unlockedBoth(), "UU");

    test_support::runTask(service->addApiKey(QStringLiteral("k1"), QStringLiteral("lab"), {}), 60s);
    test_support::runTask(service->removeApiKey(QStringLiteral("k1"), {}), 60s);
    EXPECT_EQ(changed->state()["counters"].value("delete_api_key", 0), 1);
    EXPECT_EQ(unlockedBoth(), "UU");

    test_support::runTask(service->discoverMiners(true), 60s);
    ASSERT_EQ(service->miners().size(), 2u);
    EXPECT_EQ(unlockedBoth(), "UU");
}

// An "Unlock" with both fields blank tries the password a miner took in a
// password change before the configured one, as a re-scan does.
TEST_F(MinersServiceDevicesTest, ABlankUnlockTriesThePasswordAMinerTook) {
    const auto device = sim.addDevice(QStringLiteral("quorrel"));
    discoverUnlocked(device);
    test_support::runTask(service->changePassword(QStringLiteral("brisk"), {device->ip()}, QStringLiteral("n3w")), 60s);
    ASSERT_EQ(device->state()["password"], "n3w");

    device->clearLog();
    test_support::runTask(service->unlockMiners(std::nullopt, std::nullopt, false), 60s);
    EXPECT_EQ(unlockRequests(*device), std::vector<std::string>{R"({"pw":"n3w"})"});
    EXPECT_TRUE(service->miners().at(device->ip())->unlocked());
    // The miner holds a token the device takes.
    test_support::runTask(service->reboot({device->ip()}), 60s);
    EXPECT_EQ(device->state()["counters"].value("reboot", 0), 1);
}

// A re-scan unlocks each new miner with the fall-backs: the password it took
// in a change, the password typed last, then the configured one. A device
// that refuses one is asked with the next; one that does not answer its
// unlock (a closed connection, a time-out) is asked once, not once per
// fall-back, and holds up the re-scan no longer than that.
TEST_F(MinersServiceDevicesTest, ADeviceThatDoesNotAnswerItsUnlockIsAskedOnce) {
    struct Case {
        const char* name;
        std::optional<FaultRule::Kind> unlockFault;
        std::vector<std::string> unlocks;
        bool unlocked;
    };
    const std::vector<Case> cases = {
        {"refusing two of three", std::nullopt, {R"({"pw":"n3w"})", R"({"pw":"typed"})", R"({"pw":"brisk"})"}, true},
        {"closing the connection", FaultRule::closeWithoutReply, {R"({"pw":"n3w"})"}, false},
        {"never answering", FaultRule::silent, {R"({"pw":"n3w"})"}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto device = sim.addDevice(QStringLiteral("quorrel"));
        discoverUnlocked(device);
        // The miner takes "n3w"; the device goes back to the configured
        // password; the operator's last unlock typed another.
        test_support::runTask(
            service->changePassword(QStringLiteral("brisk"), {device->ip()}, QStringLiteral("n3w")), 60s);
        device->configure({{"password", "brisk"}});
        test_support::runTask(service->unlockMiners(std::nullopt, QStringLiteral("typed"), false), 60s);

        device->clearLog();
        if (c.unlockFault) device->setFaults({FaultRule::make(*c.unlockFault, "/api/v1/unlock", "POST")});
        test_support::runTask(service->discoverMiners(true), 60s);
        EXPECT_EQ(unlockRequests(*device), c.unlocks);
        ASSERT_EQ(service->miners().count(device->ip()), 1u);
        EXPECT_EQ(service->miners().at(device->ip())->unlocked(), c.unlocked);
        sim.removeDevice(device->name());
    }
}

}  // namespace
