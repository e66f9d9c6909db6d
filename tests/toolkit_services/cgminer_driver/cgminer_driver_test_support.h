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
#include "tests/support/worker_pool_suite.h"
#include "toolkit_services/exceptions/error_text.h"
#include "toolkit_services/models/miners/implementations/cgminer.h"
#include "toolkit_services/services/isolate_service/isolate_service.h"
#include "toolkit_services/services/settings_service/settings_service.h"
#include "tools/device_simulator/device_simulator.h"

namespace cgminer_test {

using namespace std::chrono_literals;
using device_simulator::DeviceSimulator;
using device_simulator::FaultRule;
using device_simulator::SimulatedDevice;
using nlohmann::ordered_json;

// The time-outs of the test ranges: the exchange's (send) as given, the
// connection's one a busy machine cannot exhaust on loopback.
inline NetworkTimeoutSettings quickTimeouts(double send = 30.0) {
    NetworkTimeoutSettings t;
    t.updateConnection = 30.0;
    t.send = send;
    return t;
}

// Simulated cgminer devices, each on its own loopback address, and the
// worker pool the driver's requests run on.
class CgminerDriverTest : public test_support::WorkerPoolSuite<CgminerDriverTest> {
public:
    std::shared_ptr<SimulatedDevice> addDevice(const ordered_json& config = ordered_json::object()) {
        return sim.addDevice(QStringLiteral("cgminer"), config);
    }

    static std::shared_ptr<Cgminer> minerFor(const QString& ip,
                                             std::optional<NetworkTimeoutSettings> timeouts = quickTimeouts()) {
        return std::make_shared<Cgminer>(ip, NetworkRange(CgminerRepository::hostPart(ip), QString(), false, timeouts),
                                         SettingsService::instance());
    }

    static void refresh(const std::shared_ptr<Cgminer>& miner, bool force) {
        test_support::runTask(miner->updateStatisticsInfo(force), test_support::kDriverCallBound);
    }

    static QString shown(const Miner& miner, MinerFieldEnum field) { return miner[field].displayValue(); }

    // The request bytes of every cgminer connection the device received, in order.
    static std::vector<std::string> commands(const SimulatedDevice& device) {
        std::vector<std::string> out;
        for (const auto& entry : device.log()) {
            if (entry.role == QStringLiteral("cgminer")) out.push_back(entry.body.toStdString());
        }
        return out;
    }

    static FaultRule fault(FaultRule::Kind kind, QString command) {
        FaultRule rule;
        rule.kind = kind;
        rule.role = QStringLiteral("cgminer");
        rule.path = std::move(command);
        return rule;
    }

    DeviceSimulator sim;
};

}  // namespace cgminer_test
