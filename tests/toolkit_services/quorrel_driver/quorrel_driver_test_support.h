/*
 * A fixture for tests that drive the Quorrel miner driver against simulated devices. A test adds a
 * device, builds a driver for its address, and runs the driver's coroutines under a fixed bound.
 * It then inspects either the failure, through failureOf and innerText, or the list of requests
 * the device received. The fault and malformed helpers build FaultRule values for the simulator to
 * apply to chosen requests.
 */
#pragma once

#include <gtest/gtest.h>

#include <QString>

#include <chrono>
#include <exception>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/support/driver_test_support.h"
#include "tests/support/test_support.h"
#include "tests/support/worker_pool_suite.h"
#include "toolkit_services/exceptions/error_text.h"
#include "toolkit_services/models/miners/implementations/quorrel.h"
#include "toolkit_services/services/isolate_service/isolate_service.h"
#include "toolkit_services/services/settings_service/settings_service.h"
#include "tools/device_simulator/device_simulator.h"

namespace quorrel_test {

using namespace std::chrono_literals;
using device_simulator::DeviceSimulator;
using device_simulator::FaultRule;
using device_simulator::SimulatedDevice;
using nlohmann::ordered_json;

// One simulated device per test on its own loopback address, and the pool of
// workers the driver's requests run on.
class QuorrelDriverTest : public test_support::WorkerPoolSuite<QuorrelDriverTest> {
public:
    // The family is always quorrel; the configuration and the per-service ports default to empty.
    std::shared_ptr<SimulatedDevice> addDevice(const ordered_json& config = ordered_json::object(),
                                               std::map<QString, quint16> ports = {}) {
        device_simulator::DeviceDescription description;
        description.family = QStringLiteral("quorrel");
        description.config = config;
        description.ports = std::move(ports);
        return sim.addDevice(description);
    }

    static std::shared_ptr<Quorrel> minerFor(const QString& ip,
                                             std::optional<NetworkTimeoutSettings> timeouts = std::nullopt) {
        // Each call builds a new driver object; timeouts is handed to the NetworkRange as given,
        // nullopt included.
        return std::make_shared<Quorrel>(ip, NetworkRange(ip, QString(), false, timeouts), SettingsService::instance());
    }

    template <typename T>
    static T run(QCoro::Task<T> task) {
        // Every run, with or without a result, uses the same bound, kDriverCallBound.
        return test_support::runTask(std::move(task), test_support::kDriverCallBound);
    }
    static void run(QCoro::Task<void> task) { test_support::runTask(std::move(task), test_support::kDriverCallBound); }

    // The failure of the task, or nullptr when it ended well.
    template <typename T>
    static std::exception_ptr failureOf(QCoro::Task<T> task) {
        try {
            run(std::move(task));
        } catch (...) {
            return std::current_exception();
        }
        return nullptr;
    }

    // Returns the text of the AppException's inner error; any other exception type gives an empty
    // string.
    static QString innerText(const std::exception_ptr& error) {
        try {
            std::rethrow_exception(error);
        } catch (const AppException& e) {
            return errorText(e.innerError());
        } catch (...) {
        }
        return {};
    }

    // "METHOD /path" of every request the device received, in order.
    static std::vector<std::string> requests(const SimulatedDevice& device) {
        std::vector<std::string> out;
        for (const auto& entry : device.log()) out.push_back((entry.method + ' ' + entry.path).toStdString());
        return out;
    }

    // Takes the method before the path, while FaultRule::make takes the path first, so the
    // arguments are swapped here.
    static FaultRule fault(FaultRule::Kind kind, QByteArray method, QString path) {
        return FaultRule::make(kind, std::move(path), std::move(method));
    }

    // The reply to METHOD path with its body replaced by `body`.
    static FaultRule malformed(QByteArray method, QString path, const std::string& body) {
        // The body is set after make, on top of the rule that fault returns.
        auto rule = fault(FaultRule::malformed, std::move(method), std::move(path));
        rule.body = QByteArray::fromStdString(body);
        return rule;
    }

    DeviceSimulator sim;
};

}  // namespace quorrel_test
