#pragma once

// Helpers shared by the driver tests that run against the device simulator.

#include <QByteArray>
#include <QCoroTask>
#include <QString>

#include <chrono>
#include <exception>
#include <vector>

#include "tests/support/test_support.h"
#include "toolkit_services/exceptions/app_exception.h"
#include "tools/device_simulator/device_simulator.h"

namespace test_support {

// The message of the AppException the task fails with ("" when it ends well).
template <typename T>
QString failureOf(QCoro::Task<T> task) {
    try {
        runTask(std::move(task), std::chrono::seconds(10));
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

}  // namespace test_support
