/*
 * SetUp builds everything in a fixed order: three simulated devices, a store in the temporary
 * folder, the state holders over that store, optional refresh settings, and one network range per
 * device plus any from extraRanges. Only once every range shows in the cubit state does it start
 * the app, build its window and show it at 1280 by 800. TearDown disposes the app, drops the
 * window and the app, waits for background jobs and resets the process-wide services. Subclasses
 * pass a Refresh to the constructor and override rangeName and extraRanges to shape the stored
 * ranges.
 */
#pragma once

// A fixture for the whole window over three simulated QuorrelOS devices on
// loopback, one network range each, and a store in a temporary folder.

#include <gtest/gtest.h>

#include <QSize>
#include <QString>
#include <QTemporaryDir>
#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

#include "tests/support/test_support.h"
#include "tests/support/widget_test_support.h"
#include "tools/device_simulator/device_simulator.h"
#include "toolkit/app/quorrel_toolkit_app.h"
#include "toolkit/bloc/background_job.h"
#include "toolkit/bloc/network_ranges_cubit.h"
#include "toolkit/bloc/settings_cubit.h"
#include "toolkit/bloc/state_holders.h"
#include "toolkit/screens/main/main_screen.h"
#include "toolkit/screens/main/miners_list.h"
#include "toolkit/store/key_value_store.h"
#include "toolkit_services/services/isolate_service/isolate_service.h"
#include "toolkit_services/services/logging_service/logging_service.h"
#include "toolkit_services/services/miners_service/miners_service.h"
#include "toolkit_services/services/notification_service/notification_service.h"

namespace window_test {

class SimulatedWindowTest : public ::testing::Test {
protected:
    // The refresh time and rediscovery interval saved before the window
    // starts (nullopt: the stored settings stay as they are).
    struct Refresh {
        double seconds;
        int rediscoverEvery;
    };

    explicit SimulatedWindowTest(std::optional<Refresh> refresh = std::nullopt) : _refresh(refresh) {}

    void SetUp() override {
        ASSERT_TRUE(storeDir.isValid());
        for (int i = 0; i < 3; ++i) devices.push_back(simulator.addDevice(QStringLiteral("quorrel")));
        store = KeyValueStore::open(storeDir.path());
        holders = std::make_shared<StateHolders>(store);
        // Only the miners-service part is given: the four nullopts pass nothing for the other
        // parts, and the refresh seconds and rediscovery interval go into the defaults'
        // miners-service settings.
        if (_refresh) {
            const auto defaults = AppSettings::defaults();
            holders->settings()->saveSettings(
                defaults.copyWith(std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                                  defaults.minersService.copyWith(_refresh->seconds, _refresh->rediscoverEvery)));
        }
        for (std::size_t i = 0; i < devices.size(); ++i) {
            // Each device's loopback address becomes a range of its own, named by rangeName, which
            // is empty unless a subclass overrides it.
            holders->networkRanges()->addNetwork(NetworkRange(devices[i]->ip(), rangeName(static_cast<int>(i)), true));
        }
        const auto extra = extraRanges();
        for (const auto& range : extra) holders->networkRanges()->addNetwork(range);
        // Spins until the cubit's state counts every added range before the app is built over it.
        // For example, 3 device ranges plus 2 extras must reach 5.
        ASSERT_TRUE(test_support::spinUntil(
            [&] { return holders->networkRanges()->state().ranges.size() == devices.size() + extra.size(); }));
        app = std::make_unique<QuorrelToolkitApp>(holders);
        app->start();
        window.reset(app->build());
        ASSERT_TRUE(widget_test_support::showWindow(window.get(), QSize(1280, 800)));
        // A raw pointer into the window that window owns; it is valid only until TearDown resets
        // the window.
        screen = app->mainScreen();
    }

    void TearDown() override {
        // The app is disposed before any service is reset, and the window goes before the app that
        // built it. Background jobs are waited for only after both are gone and before the
        // remaining services are reset or disposed.
        app->dispose();
        MinersService::resetForTesting();
        window.reset();
        app.reset();
        BackgroundJob::waitForAll();
        NotificationService::resetForTesting();
        IsolateService::dispose();
        LoggingService::resetForTesting();
    }

    // The name of the range of the device at `index`.
    virtual QString rangeName(int index) const {
        Q_UNUSED(index);
        return QString();
    }

    // Ranges stored besides the devices' ones.
    virtual std::vector<NetworkRange> extraRanges() const { return {}; }

    // Whether the miners table holds `count` rows.
    bool listed(int count) const {
        // False while the list has no model yet, so a test can poll it with spinUntil before the
        // first rows arrive.
        auto* model = screen->minersList()->model();
        return model != nullptr && model->rowCount() == count;
    }

    QTemporaryDir storeDir;
    device_simulator::DeviceSimulator simulator;
    std::vector<std::shared_ptr<device_simulator::SimulatedDevice>> devices;
    std::shared_ptr<KeyValueStore> store;
    std::shared_ptr<StateHolders> holders;
    std::unique_ptr<QuorrelToolkitApp> app;
    std::unique_ptr<QWidget> window;
    MainScreen* screen = nullptr;

private:
    std::optional<Refresh> _refresh;
};

}  // namespace window_test
