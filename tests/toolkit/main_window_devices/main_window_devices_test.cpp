/*
 * Drives the whole main window against simulated devices on loopback through the
 * SimulatedWindowTest fixture, which provides the screen, app, holders, store, simulator and
 * devices used here. Each test first waits up to kDevicesWait for three miners to be listed. The
 * tests then check discovery and table order, a re-scan with its discovery card, how a re-scan and
 * timer refreshes share the task queue, row colours after failed refreshes, and a hidden column
 * kept in the store. Fault rules on a device delay its replies, so a test can act while a task is
 * in progress. A second fixture starts with ranges over the address cap and checks the refusal.
 */
#include <QAbstractItemModelTester>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <memory>

#include "tests/support/widget_test_support.h"
#include "tests/support/window_fixture.h"
#include "tools/device_simulator/device_simulator.h"
#include "toolkit/app/quorrel_toolkit_app.h"
#include "toolkit/bloc/miner_list_settings_cubit.h"
#include "toolkit/bloc/miners_cubit.h"
#include "toolkit/bloc/network_ranges_cubit.h"
#include "toolkit/bloc/settings_cubit.h"
#include "toolkit/bloc/state_holders.h"
#include "toolkit/screens/main/main_screen.h"
#include "toolkit/screens/main/miners_empty_view.h"
#include "toolkit/screens/main/miners_list.h"
#include "toolkit/screens/network_ranges/edit_network_range.h"
#include "toolkit/screens/network_ranges/network_ranges_screen.h"
#include "toolkit/util/overlay_host.h"
#include "toolkit/view/component/orderable_table/item_list_configuration_overlay.h"
#include "toolkit/view/component/orderable_table/orderable_header_view.h"
#include "toolkit_services/models/tasks/implementations/discover_task.h"
#include "toolkit_services/models/tasks/implementations/update_statistics_task.h"
#include "toolkit_services/services/miners_service/miners_service.h"
#include "toolkit_services/services/miners_task_service/miners_task_service.h"
#include "toolkit_services/util/stream_subscription.h"

using namespace widget_test_support;
using test_support::spinFor;
using test_support::spinUntil;

namespace {

// Upper bound on each wait that depends on the simulated devices.
constexpr std::chrono::seconds kDevicesWait{60};

// The whole window over simulated QuorrelOS devices on loopback, with a
// refresh every second and a store in a temporary folder.
class MainWindowDevicesTest : public window_test::SimulatedWindowTest {
protected:
    MainWindowDevicesTest() : SimulatedWindowTest(Refresh{1.0, 5}) {}

    MinersTableModel* model() const { return screen->minersList()->model(); }
    // Finds the row whose field-1 cell holds the address; it gives -1 when no row matches or when
    // no model exists, as during a re-scan.
    int rowOf(const QString& ip) const {
        for (int row = 0; model() && row < model()->rowCount(); ++row) {
            if (model()->data(model()->index(row, model()->columnOf(1))).toString() == ip) return row;
        }
        return -1;
    }
};

TEST_F(MainWindowDevicesTest, DiscoveredMinersFillTheTableAndAReScanShowsTheCardFirst) {
    ASSERT_TRUE(spinUntil([&] { return listed(3); }, kDevicesWait));
    // The tester checks the model's consistency for as long as it lives and aborts the test on any
    // breach.
    QAbstractItemModelTester tester(model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    std::vector<QString> ips;
    for (int row = 0; row < 3; ++row) ips.push_back(model()->data(model()->index(row, 1)).toString());
    EXPECT_TRUE(std::is_sorted(ips.begin(), ips.end(), [](const QString& a, const QString& b) {
        return QHostAddress(a).toIPv4Address() < QHostAddress(b).toIPv4Address();
    }));
    // Discovery unlocks them with the default password, which the devices take.
    auto* unlocked = screen->findChild<QLabel*>(QStringLiteral("unlockedCount"));
    ASSERT_TRUE(spinUntil([&] { return unlocked->isVisible() && unlocked->text() == QStringLiteral("3"); }, kDevicesWait));
    // No miner is locked, so the locked count stays hidden.
    EXPECT_FALSE(screen->findChild<QLabel*>(QStringLiteral("lockedCount"))->isVisible());

    // The ranges page opens over the main window; a re-sort there changes nothing here.
    click(screen->findChild<QToolButton*>(QStringLiteral("networkRangesButton")));
    ASSERT_NE(qobject_cast<NetworkRangesScreen*>(app->navigator()->top()), nullptr);
    const MinersMap known = MinersService::instance()->miners();
    // Reversing the ranges' order must not start a new discovery; the miner map is compared with
    // the one taken before.
    holders->networkRanges()->setComparator(
        [](const NetworkRange& a, const NetworkRange& b) { return b.compareTo(a); });
    // Leaves time for any reaction to the re-sort before the checks.
    spinFor(std::chrono::milliseconds(300));
    EXPECT_TRUE(listed(3));
    EXPECT_EQ(MinersService::instance()->miners(), known);  // the same miner objects: no new discovery
    app->navigator()->pop();

    click(screen->findChild<QToolButton*>(QStringLiteral("rescanButton")));
    // A re-scan drops the model, so the empty view shows its discovery card until miners come
    // back.
    ASSERT_TRUE(spinUntil([&] { return model() == nullptr; }, kDevicesWait));
    EXPECT_TRUE(screen->minersList()->emptyView()->showsCard());
    EXPECT_EQ(screen->findChild<QLabel*>(QStringLiteral("discoveryTitle"))->text(),
              QStringLiteral("Discovering miners: "));
    EXPECT_TRUE(spinUntil([&] { return listed(3); }, kDevicesWait));
}

// A re-scan clicked while a timer refresh runs, with a slow address: no
// refresh runs until the discovery has ended, and the card is up for as
// long as the discovery runs.
TEST_F(MainWindowDevicesTest, AReScanDuringARefreshKeepsTheCardUpUntilTheDiscoveryEnds) {
    ASSERT_TRUE(spinUntil([&] { return listed(3); }, kDevicesWait));
    // Delays every GET of the root path on the first device, so both the refresh and the discovery
    // that probe it stay busy.
    auto rule = device_simulator::FaultRule::make(device_simulator::FaultRule::delay, QStringLiteral("/"),
                                                  QByteArrayLiteral("GET"));
    rule.delayMs = 2500;  // more than the refresh time
    devices[0]->addFault(rule);
    auto tasks = MinersTaskService::instance();
    std::shared_ptr<TaskBase> discovery;
    std::vector<std::string> duringDiscovery;
    // Records each task that becomes current while the discovery runs; the list must stay empty,
    // so no refresh runs in between.
    StreamSubscription watch = tasks->currentTaskStream().listen([&](const std::shared_ptr<QueuedTask>& queued) {
        if (queued && discovery && !discovery->finished()) {
            duringDiscovery.push_back(queued->task->name().toStdString());
        }
    });
    // Waits until a statistics update is the current task, so the re-scan click lands during a
    // refresh.
    ASSERT_TRUE(spinUntil([&] {
        const auto current = tasks->currentTask();
        return current && dynamic_cast<const UpdateStatisticsTask*>(current->task.get()) != nullptr;
    }, kDevicesWait));
    click(screen->findChild<QToolButton*>(QStringLiteral("rescanButton")));
    ASSERT_NE(tasks->currentTask(), nullptr);
    // The discovery becomes current as soon as the button is clicked.
    discovery = tasks->currentTask()->task;
    ASSERT_TRUE(discovery->isTaskOfType<DiscoverTask>());

    auto* view = screen->minersList()->emptyView();
    int cardMissing = 0;
    // Counts every poll during the discovery in which the card is not shown.
    ASSERT_TRUE(spinUntil([&] {
        if (discovery->finished()) return true;
        if (!view->showsCard()) ++cardMissing;
        return false;
    }, kDevicesWait));
    watch.cancel();
    EXPECT_EQ(cardMissing, 0);
    EXPECT_EQ(duringDiscovery, std::vector<std::string>{});
    EXPECT_TRUE(spinUntil([&] { return listed(3); }, kDevicesWait));
}

// A second click while the re-scan runs sweeps nothing more: each device
// gets one probe, and the miners come back once.
TEST_F(MainWindowDevicesTest, ADoubleClickOnReScanSweepsTheRangesOnce) {
    ASSERT_TRUE(spinUntil([&] { return listed(3); }, kDevicesWait));
    auto rule = device_simulator::FaultRule::make(device_simulator::FaultRule::delay, QStringLiteral("/"),
                                                  QByteArrayLiteral("GET"));
    // A 1.5-second delay on the first device keeps the discovery running when the second click
    // arrives.
    rule.delayMs = 1500;
    devices[0]->addFault(rule);
    // With the log cleared, only the probes of this re-scan are counted.
    simulator.clearLog();
    auto* rescan = screen->findChild<QToolButton*>(QStringLiteral("rescanButton"));
    click(rescan);
    click(rescan);
    ASSERT_TRUE(spinUntil([&] { return model() == nullptr; }, kDevicesWait));
    ASSERT_TRUE(spinUntil([&] { return listed(3); }, kDevicesWait));
    // Waits for the whole discovery to end, so a late probe is not missed in the count.
    ASSERT_TRUE(spinUntil([&] { return !MinersService::instance()->isDiscoveringAfresh(); }, kDevicesWait));
    for (const auto& device : devices) {
        SCOPED_TRACE(device->ip().toStdString());
        int probes = 0;
        for (const auto& entry : device->log()) {
            // A probe is a GET of the root path; two probes would mean the second click swept the
            // ranges again.
            if (entry.method == "GET" && entry.path == "/") ++probes;
        }
        EXPECT_EQ(probes, 1);
    }
}

TEST_F(MainWindowDevicesTest, ARowTakesTheColourOfItsFailedRefreshes) {
    ASSERT_TRUE(spinUntil([&] { return listed(3); }, kDevicesWait));
    const QString ip = devices[1]->ip();
    // Reads column 2's foreground colour in the device's row, or 0 while the row is missing; 0
    // matches neither colour waited for.
    auto colourOf = [&] {
        const int row = rowOf(ip);
        if (row < 0) return QRgb(0);
        return model()->data(model()->index(row, 2), Qt::ForegroundRole).value<QColor>().rgba();
    };
    devices[1]->failStatistics(2);
    ASSERT_TRUE(spinUntil([&] { return colourOf() == 0xFFF57F17; }, kDevicesWait));  // yellow 900
    EXPECT_TRUE(spinUntil([&] { return colourOf() == 0xFF000000; }, kDevicesWait));  // black after a good refresh
}

TEST_F(MainWindowDevicesTest, AHiddenColumnIsStoredAndSurvivesAReScan) {
    ASSERT_TRUE(spinUntil([&] { return listed(3); }, kDevicesWait));
    auto* table = screen->minersList()->table();
    auto* header = table->header();
    // Hovering the section reveals its gear; the wait for a full reveal makes the click land on
    // it.
    QTest::mouseMove(header->viewport(), sectionCenter(header, 3));
    ASSERT_TRUE(spinUntil([&] { return header->gearReveal(3) >= 1.0; }));
    click(header->viewport(), header->gearRect(3).center());
    auto* overlay = visibleChild<ItemListConfigurationOverlay>(window.get(), QStringLiteral("configurationOverlay"));
    ASSERT_NE(overlay, nullptr);
    overlay->findChild<QCheckBox*>(QStringLiteral("configurationVisible3"))->click();  // "Uptime"
    click(overlay, QPoint(4, 300));                                                    // beside the card
    // Waits until at most one overlay layer remains, that is, until the chooser has closed.
    ASSERT_TRUE(spinUntil([&] { return OverlayHost::of(window.get())->layers().size() <= 1; }));
    // One hidden field leaves 25 columns.
    EXPECT_EQ(model()->columnCount(), 25);

    click(screen->findChild<QToolButton*>(QStringLiteral("rescanButton")));
    ASSERT_TRUE(spinUntil([&] { return model() == nullptr; }, kDevicesWait));
    ASSERT_TRUE(spinUntil([&] { return listed(3); }, kDevicesWait));
    EXPECT_EQ(model()->columnCount(), 25);
    // columnOf gives -1 for a field that is not shown.
    EXPECT_EQ(model()->columnOf(3), -1);
    // The settings cubit's record must hold the hidden flag for field 3.
    const auto record = store->get(QStringLiteral("MinerListSettingsCubit"));
    ASSERT_TRUE(record.has_value());
    EXPECT_EQ((*record)["columnsConfiguration"][3]["isVisible"], false);
}

// Stored ranges over the address cap: start-up refuses them before the
// window exists, and the window, once up, says why.
class MainWindowOverCapStartTest : public window_test::SimulatedWindowTest {
protected:
    std::vector<NetworkRange> extraRanges() const override {
        // The range covers 32 × 65,536 addresses, twice the cap named in the message.
        return {NetworkRange(QStringLiteral("127.0.0.0-31.255.255"), QString(), true)};  // 2,097,152 addresses
    }
};

TEST_F(MainWindowOverCapStartTest, TheRefusalIsShownOnceTheWindowIsUp) {
    QWidget* card = nullptr;
    ASSERT_TRUE(spinUntil([&] {
        card = visibleChild<QWidget>(window.get(), QStringLiteral("notificationCard"));
        return card != nullptr;
    }, kDevicesWait));
    EXPECT_EQ(card->findChild<QLabel*>(QStringLiteral("notificationTitle"))->text(),
              QStringLiteral("Network ranges not scanned"));
    EXPECT_EQ(card->findChild<QLabel*>(QStringLiteral("notificationMessage"))->text(),
              QStringLiteral("The selected ranges hold more than 1048576 addresses"));
    // Refused ranges never reach the miners service, and no device receives any request.
    EXPECT_TRUE(MinersService::instance()->networkRanges().empty());
    for (const auto& device : devices) EXPECT_TRUE(device->log().empty());
}

}  // namespace
