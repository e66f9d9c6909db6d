/*
 * Test fixtures for the miners service that replace the network with an in-memory table of fake
 * devices. fakeDiscover and fakeRefresh apply the discoverer's and the drivers' rules to that
 * table, and each probe and refresh is logged as a timestamped event on one shared FakeNetwork,
 * which FakeDiscoverer and every FakeMiner it creates hold. MinersServiceTest resets the service
 * singletons, publishes settings, wires the fake discoverer into the task service and records the
 * keys of every map the service reports. handOver then waits until a discovery and its callbacks
 * have finished.
 */
#pragma once

#include <gtest/gtest.h>

#include <QCoroTimer>
#include <QString>

#include <chrono>
#include <map>
#include <memory>
#include <ostream>
#include <vector>

#include "tests/support/fake_miner.h"
#include "tests/support/test_support.h"
#include "toolkit_services/models/settings/app_settings.h"
#include "toolkit_services/services/logging_service/logging_service.h"
#include "toolkit_services/services/miner_discoverer/miner_discoverer.h"
#include "toolkit_services/services/miners_service/miners_service.h"
#include "toolkit_services/services/miners_task_service/miners_task_service.h"
#include "toolkit_services/services/notification_service/notification_service.h"
#include "toolkit_services/services/settings_service/settings_service.h"


namespace miners_service_test {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Devices by address as the fake discoverer sees them, and what happened to them.
struct FakeNetwork {
    // How one address behaves: by default it answers at once as a quorrel and its refreshes
    // succeed.
    struct Device {
        MinerTypeEnum type = MinerTypeEnum::quorrel;
        bool answers = true;
        bool refreshFails = false;
        std::chrono::milliseconds probeDelay{0};
        std::chrono::milliseconds refreshDelay{0};
    };
    // force is always false for a probe; at is taken when the probe or refresh starts, before any
    // delay.
    struct Event {
        QString kind;  // "probe" or "refresh"
        QString ip;
        bool force = false;
        Clock::time_point at;
    };

    std::map<QString, Device> devices;
    std::vector<Event> events;
    // The known miner each probe was given (null for none), by address.
    std::vector<std::pair<QString, std::shared_ptr<Miner>>> probedWith;
    // Every FakeMiner made by fakeMinerFor, held here so tests can still inspect a miner after the
    // service has dropped it.
    std::vector<std::shared_ptr<FakeMiner>> created;

    // Copies of the events of one kind, in the order they were recorded.
    std::vector<Event> eventsOf(const QString& kind) const {
        std::vector<Event> out;
        for (const auto& e : events) {
            if (e.kind == kind) out.push_back(e);
        }
        return out;
    }
};

// A refresh as the drivers do it: a failed read counts, a good one resets the count.
inline QCoro::Task<void> fakeRefresh(std::shared_ptr<FakeNetwork> network, FakeMiner* miner, bool force) {
    const QString ip = miner->ip();
    // Logged before the delay, so the tests measure gaps between the starts of refreshes.
    network->events.push_back({QStringLiteral("refresh"), ip, force, Clock::now()});
    // The device is copied at the start, but its presence is checked again after the delay, so one
    // removed during the delay still fails.
    const auto device = network->devices.count(ip) ? network->devices.at(ip) : FakeNetwork::Device{};
    if (device.refreshDelay > 0ms) co_await QCoro::sleepFor(device.refreshDelay);
    // Three failing refreshes take failedUpdates from 0 to 3; one good refresh puts it back to 0.
    if (device.refreshFails || !device.answers || !network->devices.count(ip)) {
        ++miner->failedUpdates;
    } else {
        miner->failedUpdates = 0;
    }
}

inline std::shared_ptr<FakeMiner> fakeMinerFor(std::shared_ptr<FakeNetwork> network, const QString& ip,
                                               MinerTypeEnum type) {
    auto miner = FakeMiner::create(ip, type);
    miner->readings.model = QStringLiteral("Fake");
    FakeMiner* raw = miner.get();
    // Capturing raw rather than miner keeps the miner from owning itself through its own callback.
    miner->onUpdateStatisticsInfo = [network, raw](bool force) { return fakeRefresh(network, raw, force); };
    miner->onReboot = []() -> QCoro::Task<void> { co_return; };
    // The unlock only notes that it was tried, whatever the method, and always succeeds.
    miner->onUnlock = [raw](UnlockMethod) -> QCoro::Task<void> {
        raw->unlockAttempted = true;
        co_return;
    };
    network->created.push_back(miner);
    return miner;
}

// The discoverer's rules over the fake network.
inline QCoro::Task<std::shared_ptr<Miner>> fakeDiscover(std::shared_ptr<FakeNetwork> network,
                                                        std::shared_ptr<Miner> existing, QString ip) {
    // Logged before the lookup, so probes of unknown addresses are recorded too.
    network->events.push_back({QStringLiteral("probe"), ip, false, Clock::now()});
    network->probedWith.emplace_back(ip, existing);
    const auto found = network->devices.find(ip);
    // An unknown or silent address gives back the known miner unchanged, which may be null.
    if (found == network->devices.end()) co_return existing;
    const auto device = found->second;
    if (device.probeDelay > 0ms) co_await QCoro::sleepFor(device.probeDelay);
    if (!device.answers) co_return existing;
    // For the same type the known miner is refreshed with force, and a null pointer is returned
    // instead of a new miner.
    if (existing && existing->type() == device.type) {
        co_await existing->updateStatisticsInfo(true);
        co_return std::shared_ptr<Miner>();
    }
    // Any other case builds a new miner; its first refresh is forced, so pattern() in the tests
    // does not count it as a quiet refresh.
    auto miner = fakeMinerFor(network, ip, device.type);
    co_await miner->updateStatisticsInfo(true);
    co_return std::shared_ptr<Miner>(miner);
}

class FakeDiscoverer : public MinerDiscoverer {
public:
    FakeDiscoverer(SettingsService* settings, std::shared_ptr<FakeNetwork> network)
        : MinerDiscoverer(settings), _network(std::move(network)) {}

    QCoro::Task<std::shared_ptr<Miner>> discoverMiner(std::shared_ptr<Miner> existing, QString ip,
                                                      NetworkRange range) override {
        // Records the probed address with its range text; apart from that, the fake ignores the
        // range.
        ranges.emplace_back(ip, range.query());
        return fakeDiscover(_network, std::move(existing), std::move(ip));
    }

    // (address, range text) of every probe.
    std::vector<std::pair<QString, QString>> ranges;

private:
    std::shared_ptr<FakeNetwork> _network;
};

// A miners service over fake devices, with the callback's maps recorded as
// their keys.
class MinersServiceTest : public ::testing::Test {
protected:
    // Initialised once per suite; each test only saves new settings into it.
    static void SetUpTestSuite() { SettingsService::initialize(AppSettings::defaults()); }

    void SetUp() override {
        NotificationService::resetForTesting();
        LoggingService::resetForTesting();
        MinersService::resetForTesting();
        // Published before the new service is created.
        publish(30.0, 5);
        network = std::make_shared<FakeNetwork>();
        discoverer = std::make_shared<FakeDiscoverer>(SettingsService::instance(), network);
        MinersTaskService::initialize(discoverer, SettingsService::instance());
        // The callback captures its own copy of the pointer, so the log stays alive as long as the
        // callback does.
        auto log = updates;
        service = MinersService::initialize([log](const MinersMap& miners) {
            std::vector<QString> keys;
            for (const auto& [ip, miner] : miners) keys.push_back(ip);
            log->push_back(keys);
        });
    }

    void TearDown() override {
        MinersService::resetForTesting();
        service.reset();
        test_support::spinFor(50ms);  // let detached work see the disposed service
    }

    // Every other setting is reset to its default.
    static void publish(double refreshTime, int64_t rediscoveryIterations) {
        AppSettings s = AppSettings::defaults();
        s.minersService = MinersServiceSettings{refreshTime, rediscoveryIterations};
        SettingsService::instance()->saveSettings(s);
    }

    static NetworkRange range(const QString& text, bool selected = true) {
        return NetworkRange(text, QString(), selected);
    }

    // Adds answering devices at the addresses.
    void devicesAt(const std::vector<QString>& ips, MinerTypeEnum type = MinerTypeEnum::quorrel) {
        // Replaces any existing device at those addresses, clearing its delays and failure flags.
        for (const auto& ip : ips) network->devices[ip] = FakeNetwork::Device{type};
    }

    std::vector<QString> knownIps() const {
        std::vector<QString> out;
        for (const auto& [ip, miner] : service->miners()) out.push_back(ip);
        return out;
    }

    // Null when the address is unknown or its miner is not a FakeMiner.
    std::shared_ptr<FakeMiner> known(const QString& ip) const {
        const auto it = service->miners().find(ip);
        return it == service->miners().end() ? nullptr : std::dynamic_pointer_cast<FakeMiner>(it->second);
    }

    // Hands the ranges over and waits for the discovery and its callback.
    void handOver(std::vector<NetworkRange> ranges, bool runAutoUpdate = true) {
        const std::size_t before = updates->size();
        service->setNetworkRanges(std::move(ranges), runAutoUpdate);
        // Waits for two more callback calls and an idle task queue; a failed ASSERT here returns
        // only from handOver, not from the test.
        ASSERT_TRUE(test_support::spinUntil([&] {
            return updates->size() >= before + 2 && !MinersTaskService::instance()->currentTask();
        }));
    }

    std::shared_ptr<FakeNetwork> network;
    std::shared_ptr<FakeDiscoverer> discoverer;
    std::shared_ptr<MinersService> service;
    // One entry for each callback call, holding the addresses in the reported map.
    std::shared_ptr<std::vector<std::vector<QString>>> updates = std::make_shared<std::vector<std::vector<QString>>>();
};

}  // namespace miners_service_test
