#pragma once

// A fixture for the window's pages over real services: settings with short
// time-outs and no refresh cycle, the worker pool, the task service with the
// real discoverer, the miners service, and a shown window whose navigator
// holds a home page. discover() finds simulated devices through the miners
// service, as the window does.

#include <gtest/gtest.h>

#include <QApplication>
#include <QString>
#include <QWidget>

#include <chrono>
#include <memory>
#include <ostream>
#include <vector>

#include "tests/support/test_support.h"
#include "tests/support/widget_test_support.h"
#include "toolkit/util/navigator.h"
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
#include "tests/support/qstring_printer.h"

namespace page_test {

using namespace std::chrono_literals;

class PageFixture : public ::testing::Test {
protected:
    void SetUp() override {
        NotificationService::resetForTesting();
        LoggingService::resetForTesting();
        MinersService::resetForTesting();
        SettingsService::initialize(settings());
        IsolateService::initialize();
        tasks = MinersTaskService::initialize(std::make_shared<MinerDiscoverer>(SettingsService::instance()),
                                              SettingsService::instance());
        service = MinersService::initialize([](const MinersMap&) {});
        window = std::make_unique<QWidget>();
        navigator = new Navigator(window.get());
        navigator->setGeometry(0, 0, 1100, 750);
        home = new QWidget;
        home->setObjectName(QStringLiteral("home"));
        navigator->push(home);
        ASSERT_TRUE(widget_test_support::showWindow(window.get(), QSize(1100, 750)));
    }

    void TearDown() override {
        window.reset();
        MinersService::resetForTesting();
        service.reset();
        test_support::spinFor(100ms);
        IsolateService::dispose();
        LoggingService::resetForTesting();
        NotificationService::resetForTesting();
        SettingsService::initialize(AppSettings::defaults());
    }

    // Time-outs of 5 s, no refresh cycle, no CVITEK restore.
    static AppSettings settings() {
        const AppSettings d = AppSettings::defaults();
        return d.copyWith(NetworkTimeoutSettings{5.0, 5.0, 30.0, 5.0, 5.0},
                          d.unlock->copyWith(std::nullopt, false), std::nullopt, std::nullopt,
                          MinersServiceSettings::defaults().copyWith(0.0, 0));
    }

    // Hands the devices' addresses to the miners service and waits until all
    // are known; gives the miners in the devices' order.
    std::vector<std::shared_ptr<Miner>> discover(
        const std::vector<std::shared_ptr<device_simulator::SimulatedDevice>>& devices) {
        std::vector<NetworkRange> ranges;
        for (const auto& device : devices) ranges.emplace_back(device->ip(), QString(), true);
        service->setNetworkRanges(ranges);
        const bool found = test_support::spinUntil(
            [&] { return service->miners().size() == devices.size() && !tasks->currentTask(); }, 30s);
        EXPECT_TRUE(found) << "not every device was discovered";
        std::vector<std::shared_ptr<Miner>> miners;
        for (const auto& device : devices) {
            const auto it = service->miners().find(device->ip());
            if (it != service->miners().end()) miners.push_back(it->second);
        }
        return miners;
    }

    // Waits until the task service's history holds `count` tasks.
    bool historyReaches(std::size_t count) {
        return test_support::spinUntil([&] { return tasks->taskHistory().size() >= count; }, 60s);
    }

    device_simulator::DeviceSimulator sim;
    std::shared_ptr<MinersTaskService> tasks;
    std::shared_ptr<MinersService> service;
    std::unique_ptr<QWidget> window;
    Navigator* navigator = nullptr;
    QWidget* home = nullptr;
};

}  // namespace page_test
