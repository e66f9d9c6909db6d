/*
 * Test base for the configure page that starts the real miners services on simulated devices and
 * gives tests helpers to discover them, open the page and read what the devices received. The
 * order is SetUp, then `addDevice`, then `discover`, then `open`; the helpers that click rows or
 * buttons need `page`, so they work only after `open`. Device logs are cleared at the end of
 * `discover`, so `requests` and `posts` see only what happened after discovery. TearDown closes
 * the window, then waits for the task service to go idle before the services are reset.
 */
#pragma once

#include <gtest/gtest.h>

#include <QListView>
#include <QPushButton>
#include <QString>
#include <QTest>
#include <QVBoxLayout>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/support/miners_services.h"
#include "tests/support/scripted_file_dialogs.h"
#include "tests/support/test_support.h"
#include "tests/support/widget_test_support.h"
#include "tests/support/worker_pool_suite.h"
#include "tests/toolkit/dialogs/dialog_test_support.h"
#include "toolkit/util/navigator.h"
#include "toolkit/view/miner_configure_screen.h"
#include "toolkit/view/miner_settings_delegate.h"
#include "toolkit/view/miner_settings_model.h"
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

namespace configure_test {

using namespace std::chrono_literals;
using device_simulator::DeviceSimulator;
using device_simulator::RequestLogEntry;
using device_simulator::SimulatedDevice;
using nlohmann::ordered_json;

// The real services (worker pool, discoverer, task service, miners service)
// over simulated devices on loopback. The refresh cycle stays off, so only
// the operations of a test reach the devices; every family is admitted.
class ConfigureMinersTest : public test_support::WorkerPoolSuite<ConfigureMinersTest> {
public:
    // Each network timeout is 2 seconds, and the miners service settings are zeroed;
    // `copyWith(false)` switches the unlock setting off.
    static AppSettings settings() {
        AppSettings s = AppSettings::defaults();
        s.timeouts = NetworkTimeoutSettings{2.0, 2.0, 2.0, 2.0, 2.0};
        s.minersService = MinersServiceSettings{0.0, 0};
        s.unlock = s.unlock->copyWith(false);
        return s;
    }

protected:
    void SetUp() override {
        // The miners callback does nothing; the tests read the miners from the service instead.
        auto started = test_support::startMinersServices(settings(), [](const MinersMap&) {});
        tasks = std::move(started.tasks);
        service = std::move(started.service);
    }

    void TearDown() override {
        // The window owns the navigator and page through Qt parenting, so `page` is nulled along
        // with it.
        window.reset();
        page = nullptr;
        // What the test started has ended before the services go.
        EXPECT_TRUE(test_support::spinUntil(
            [&] { return tasks->currentTask() == nullptr && tasks->taskQueue().empty(); }, 60s));
        // Resets the service's state kept between tests, then flushes the events posted during
        // teardown.
        MinersService::resetForTesting();
        widget_test_support::flushPostedEvents();
    }

    std::shared_ptr<SimulatedDevice> addDevice(const QString& family,
                                               const ordered_json& config = ordered_json::object()) {
        return sim.addDevice(family, config);
    }

    // Discovers the devices through the miners service; their miners, in device order.
    std::vector<std::shared_ptr<Miner>> discover(const std::vector<std::shared_ptr<SimulatedDevice>>& devices) {
        std::vector<NetworkRange> ranges;
        // Each device is scanned as a range of its own address.
        for (const auto& device : devices) ranges.emplace_back(device->ip(), QString(), true);
        service->setNetworkRanges(ranges);
        // Waits up to 30 seconds for every device to be found and for the discovery task to
        // finish.
        const bool found = test_support::spinUntil(
            [&] { return service->miners().size() == devices.size() && tasks->currentTask() == nullptr; }, 30s);
        EXPECT_TRUE(found) << "found " << service->miners().size() << " of " << devices.size();
        std::vector<std::shared_ptr<Miner>> miners;
        // Miners are gathered in device order; a device that was not found is left out, so the
        // result can be shorter, which callers check with their size ASSERT.
        for (const auto& device : devices) {
            auto it = service->miners().find(device->ip());
            if (it != service->miners().end()) miners.push_back(it->second);
        }
        // Discovery's own requests are removed from the logs, so later checks count only the
        // test's operations.
        for (const auto& device : devices) device->clearLog();
        return miners;
    }

    // The page over the miners, pushed on the navigator of a shown window.
    MinerConfigureScreen* open(std::vector<std::shared_ptr<Miner>> miners) {
        // The window is rebuilt on each call; its margin-free layout holds only the navigator.
        window = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        navigator = new Navigator;
        layout->addWidget(navigator);
        // A plain widget is pushed first, so the configure page is never the navigator's only
        // page.
        auto* home = new QWidget;
        home->setObjectName(QStringLiteral("home"));
        navigator->push(home);
        page = new MinerConfigureScreen(std::move(miners), fileDialogs);
        navigator->push(page);
        // Shown at 1300 by 800 so that rows have real geometry for the clicks and layout checks.
        widget_test_support::showWindow(window.get(), QSize(1300, 800));
        return page;
    }

    // Gives -1 when the miner is not among the model's rows, which makes the `index(-1)` of
    // callers invalid.
    int rowOf(const std::shared_ptr<Miner>& miner) const {
        const auto& rows = page->model()->rows();
        for (std::size_t i = 0; i < rows.size(); ++i) {
            if (rows[i] == miner) return static_cast<int>(i);
        }
        return -1;
    }

    // Clicks the checkbox of the miner's row.
    void clickTick(const std::shared_ptr<Miner>& miner) {
        QListView* list = page->minerList();
        const QModelIndex index = page->model()->index(rowOf(miner));
        // The row is scrolled into view first, because a click computed from a row outside the
        // viewport would miss it.
        list->scrollTo(index);
        // The checkbox rectangle comes from the delegate's static geometry for the row's visual
        // rectangle, since the box is painted, not a widget.
        const QRect box = MinerSettingsDelegate::checkBoxRect(list->visualRect(index));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, box.center());
    }

    void press(const QString& button) {
        auto* found = page->findChild<QPushButton*>(button);
        // An ASSERT in a void helper ends only this helper, so the test goes on after a missing
        // button.
        ASSERT_NE(found, nullptr) << button.toStdString();
        QTest::mouseClick(found, Qt::LeftButton);
    }

    // "METHOD path" of the device's requests on its HTTP port.
    static std::vector<std::string> requests(const SimulatedDevice& device) {
        std::vector<std::string> out;
        for (const auto& entry : device.log()) {
            // Entries without a method are left out.
            if (!entry.method.isEmpty()) out.push_back((entry.method + ' ' + entry.path).toStdString());
        }
        return out;
    }

    static std::vector<RequestLogEntry> posts(const SimulatedDevice& device, const QByteArray& path) {
        std::vector<RequestLogEntry> out;
        for (const auto& entry : device.log()) {
            // Matches on the exact path, so "/api/v1/apikeys" does not count
            // "/api/v1/apikeys/delete".
            if (entry.method == "POST" && entry.path == path) out.push_back(entry);
        }
        return out;
    }

    // The names of the tasks in the history, oldest first.
    std::vector<QString> history() const {
        std::vector<QString> names;
        for (const auto& task : tasks->taskHistory()) names.push_back(task->name());
        return names;
    }

    // Owns the simulated devices, which live for the whole test.
    DeviceSimulator sim;
    std::shared_ptr<MinersTaskService> tasks;
    std::shared_ptr<MinersService> service;
    // Shared with the page, so tests can script the answers of its file pickers and read its
    // calls.
    std::shared_ptr<ScriptedFileDialogs> fileDialogs = std::make_shared<ScriptedFileDialogs>();
    std::unique_ptr<QWidget> window;
    Navigator* navigator = nullptr;
    MinerConfigureScreen* page = nullptr;
};

}  // namespace configure_test
