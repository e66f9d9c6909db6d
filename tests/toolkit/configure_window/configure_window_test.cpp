/*
 * Drives the whole application window over three simulated devices. It waits until all three
 * miners are listed and unlocked, opens the configure page from the main window's button, unticks
 * one row through its checkbox, confirms a reboot, and checks which simulated devices received the
 * reboot request. It then leaves the page and reopens it to check that a fresh page starts with
 * every miner selected. The fixture turns the refresh cycle off, so the miner list changes only
 * through the test's own actions.
 */
#include <QListView>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <memory>

#include "tests/support/widget_test_support.h"
#include "tests/support/window_fixture.h"
#include "tests/toolkit/dialogs/dialog_test_support.h"
#include "tools/device_simulator/device_simulator.h"
#include "toolkit/app/quorrel_toolkit_app.h"
#include "toolkit/bloc/miners_cubit.h"
#include "toolkit/bloc/network_ranges_cubit.h"
#include "toolkit/bloc/settings_cubit.h"
#include "toolkit/bloc/state_holders.h"
#include "toolkit/screens/main/main_screen.h"
#include "toolkit/util/navigator.h"
#include "toolkit/view/miner_configure_screen.h"
#include "toolkit/view/miner_settings_delegate.h"
#include "toolkit/view/miner_settings_model.h"

using namespace widget_test_support;
using namespace dialog_test;
using test_support::spinUntil;

namespace {

// Upper bound for the waits on the simulated devices: listing and unlocking the miners, and the
// reboot task.
constexpr std::chrono::seconds kWait{60};

// The whole window over three simulated QuorrelOS devices, the refresh cycle off.
class ConfigureWindowTest : public window_test::SimulatedWindowTest {
protected:
    ConfigureWindowTest() : SimulatedWindowTest(Refresh{0.0, 0}) {}

    // Counts a device's reboot requests by scanning its request log for a POST to the reboot path;
    // a repeated request would show as 2, where the test expects 0 or 1.
    int rebootsOf(const device_simulator::SimulatedDevice& device) const {
        int count = 0;
        for (const auto& entry : device.log()) count += entry.method == "POST" && entry.path == "/api/v1/system/reboot";
        return count;
    }
};

TEST_F(ConfigureWindowTest, TheMainWindowOpensThePageOverTheUnlockedMinersAndARebootReachesTheTickedOnes) {
    // Ready once the miners holder lists all three devices and every one of them is unlocked; only
    // then is the page opened, so its selection can be compared to the full list.
    auto minersListed = [&] {
        const auto& miners = holders->miners()->state().miners;
        return miners.size() == 3 && std::all_of(miners.begin(), miners.end(), [](auto& m) { return m->unlocked(); });
    };
    ASSERT_TRUE(spinUntil(minersListed, kWait));
    click(app->mainScreen()->findChild<QToolButton*>(QStringLiteral("configureMinersButton")));
    ASSERT_TRUE(spinUntil([&] { return qobject_cast<MinerConfigureScreen*>(app->navigator()->top()); }));
    auto* page = qobject_cast<MinerConfigureScreen*>(app->navigator()->top());
    // The page's selection starts as the same miner list, element by element, so row k of the page
    // is miner k of the holder.
    EXPECT_EQ(page->selection().state().miners, holders->miners()->state().miners) << "in the table's order";

    // Untick the second row, reboot the others.
    const auto untickedMiner = page->model()->minerAt(1);
    QListView* list = page->minerList();
    // The checkbox is only part of the painted row, so the click goes to the centre of the rect
    // the delegate derives from row 1's visual rect, sent to the viewport where rows are drawn.
    const QRect box = MinerSettingsDelegate::checkBoxRect(list->visualRect(page->model()->index(1)));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, box.center());
    click(page->findChild<QPushButton*>(QStringLiteral("actionReboot")));
    QDialog* dialog = waitForDialog(QStringLiteral("dialogConfirm"));
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(labelText(dialog, "dialogTitle"), QStringLiteral("Reboot miner"));
    // Two miners, because three are listed and one row was unticked.
    EXPECT_EQ(labelText(dialog, "dialogContent"), QStringLiteral("Reboot 2 miners?"));
    clickButton(dialog, "dialogOk");

    // The reboot runs as a task; once the history holds an entry, the last one is taken as this
    // reboot.
    auto tasks = MinersTaskService::instance();
    ASSERT_TRUE(spinUntil([&] { return !tasks->taskHistory().empty(); }, kWait));
    EXPECT_EQ(tasks->taskHistory().back()->name(), QStringLiteral("Reboot"));
    for (const auto& device : devices) {
        SCOPED_TRACE(device->ip().toStdString());
        // The device whose address matches the unticked miner must have had no reboot, and every
        // other device exactly one.
        EXPECT_EQ(rebootsOf(*device), device->ip() == untickedMiner->ip() ? 0 : 1);
    }

    // Back to the main window; the selection does not survive the page.
    click(page->findChild<QToolButton*>(QStringLiteral("pageBack")));
    ASSERT_TRUE(spinUntil([&] { return app->navigator()->top() == app->mainScreen(); }));
    click(app->mainScreen()->findChild<QToolButton*>(QStringLiteral("configureMinersButton")));
    ASSERT_TRUE(spinUntil([&] { return qobject_cast<MinerConfigureScreen*>(app->navigator()->top()); }));
    page = qobject_cast<MinerConfigureScreen*>(app->navigator()->top());
    // The second click builds a new page, and it starts with all three miners selected, so the
    // unticked row did not carry over.
    EXPECT_EQ(page->selection().state().selectedFilteredMiners().size(), 3u);
}

}  // namespace
