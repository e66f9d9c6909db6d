/*
 * Fixture for the stock Antminer driver tests: each test adds an "antminer" device to its own
 * DeviceSimulator and builds an Antminer bound to that device's address. It then reads back the
 * simulator's HTTP request log and state counters. Static helpers build unlock settings, short
 * timeouts and a fault rule that leaves the device silent.
 */
#pragma once

#include <gtest/gtest.h>

#include <QString>

#include <chrono>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/support/driver_test_support.h"
#include "tests/support/test_support.h"
#include "toolkit_services/exceptions/app_exception.h"
#include "toolkit_services/models/miners/implementations/antminer.h"
#include "toolkit_services/services/isolate_service/isolate_service.h"
#include "toolkit_services/services/settings_service/settings_service.h"
#include "tools/device_simulator/device_simulator.h"

namespace antminer_test {

using namespace std::chrono_literals;
using device_simulator::DeviceSimulator;
using device_simulator::FaultRule;
using device_simulator::RequestLogEntry;
using device_simulator::SimulatedDevice;
using nlohmann::ordered_json;

// One simulated stock Antminer per test on its own loopback address (ports
// 80 and 4028), and the pool of workers the driver's requests run on.
class AntminerDriverTest : public test_support::DriverTest<AntminerDriverTest> {
protected:
    std::shared_ptr<SimulatedDevice> addDevice(const ordered_json& config = ordered_json::object()) {
        return sim.addDevice(QStringLiteral("antminer"), config);
    }

    static std::shared_ptr<Antminer> minerFor(const SimulatedDevice& device,
                                              std::optional<NetworkTimeoutSettings> timeouts = std::nullopt) {
        const QString ip = device.addressText();
        // The NetworkRange holds only this device's address, and the optional timeouts pass
        // through to it. The miner takes its settings from the SettingsService singleton.
        return std::make_shared<Antminer>(ip, NetworkRange(ip, QString(), false, timeouts),
                                          SettingsService::instance());
    }

    // Application settings whose stock Antminer method is the given one.
    static AppSettings settingsWithMethod(std::optional<UnlockMethod> method) {
        UnlockSettings unlock = UnlockSettings::defaults();
        // insert_or_assign replaces any default entry, so passing nullopt stores an empty method
        // for stockAntminer rather than leaving the default in place.
        unlock.minersUnlock.insert_or_assign(MinerTypeEnum::stockAntminer, std::move(method));
        return AppSettings::defaults().copyWith(std::nullopt, unlock);
    }

    // Timeouts short enough for a silent device.
    static NetworkTimeoutSettings shortTimeouts() {
        // Every one of the five timeout fields gets 0.3, so whichever one a request uses, waiting
        // on a silent device ends quickly.
        return NetworkTimeoutSettings{0.3, 0.3, 0.3, 0.3, 0.3};
    }

    static std::vector<RequestLogEntry> requestsTo(const SimulatedDevice& device, const QByteArray& method,
                                                   const QByteArray& path) {
        std::vector<RequestLogEntry> out;
        // Keeps only entries whose method and path both match exactly, in log order.
        for (auto& entry : httpRequests(device)) {
            if (entry.method == method && entry.path == path) out.push_back(std::move(entry));
        }
        return out;
    }

    static int counter(const SimulatedDevice& device, const char* name) {
        // Reads counters from the device's state JSON; a counter the device never set counts as 0.
        return device.state()["counters"].value(name, 0);
    }

    static FaultRule silentEverywhere() {
        // Only the kind is set; the other FaultRule fields keep their defaults.
        FaultRule rule;
        rule.kind = FaultRule::silent;
        return rule;
    }

    DeviceSimulator sim;
};

}  // namespace antminer_test
