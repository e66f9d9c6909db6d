#pragma once

// Helpers shared by the driver tests that run against the device simulator.

#include <QByteArray>
#include <QCoroTask>
#include <QString>

#include <chrono>
#include <exception>
#include <vector>

#include "tests/support/test_support.h"
#include "tests/support/worker_pool_suite.h"
#include "toolkit_services/exceptions/app_exception.h"
#include "toolkit_services/models/settings/app_settings.h"
#include "toolkit_services/services/settings_service/settings_service.h"
#include "tools/device_simulator/device_simulator.h"

namespace test_support {

// How long a driver call may take before the test gives up on it: far above
// every device time-out the tests set, so that only a hang reaches it.
inline constexpr std::chrono::seconds kDriverCallBound{60};

// The message of the AppException the task fails with ("" when it ends well).
template <typename T>
QString failureOf(QCoro::Task<T> task) {
    try {
        runTask(std::move(task), kDriverCallBound);
    } catch (const AppException& e) {
        return e.message();
    } catch (const std::exception& e) {
        return QStringLiteral("other failure: ") + QString::fromUtf8(e.what());
    }
    return {};
}

// The requests the device received on one listener role, in order.
inline std::vector<device_simulator::RequestLogEntry> requestsOn(const device_simulator::SimulatedDevice& device,
                                                                 const QString& role) {
    std::vector<device_simulator::RequestLogEntry> out;
    for (auto& entry : device.log()) {
        if (entry.role == role) out.push_back(std::move(entry));
    }
    return out;
}

// A driver's fixture base: the suite's worker pool, the default settings
// again before each test, and the calls its tests make on the driver.
template <class Derived>
class DriverTest : public WorkerPoolSuite<Derived> {
public:
    void SetUp() override { SettingsService::instance()->saveSettings(AppSettings::defaults()); }

    template <typename T>
    static T run(QCoro::Task<T> task) {
        return runTask(std::move(task), kDriverCallBound);
    }
    static void run(QCoro::Task<void> task) { runTask(std::move(task), kDriverCallBound); }

    template <typename T>
    static QString failureOf(QCoro::Task<T> task) {
        return test_support::failureOf(std::move(task));
    }

    static std::vector<device_simulator::RequestLogEntry> httpRequests(
        const device_simulator::SimulatedDevice& device) {
        return requestsOn(device, QStringLiteral("http"));
    }
};

}  // namespace test_support
