/*
 * Checks that at the window's smallest size every control on every page can still be reached. The
 * fixture waits for all simulated devices to be listed, asks for a size below the minimum, and
 * checks that the window stays at the minimum. Each page is then pushed onto the navigator, its
 * visible controls are collected, and each one is tested against its ancestors: it must show whole
 * in each of them, or sit inside a scroll area that itself shows whole. Failures are compared with
 * an empty list, so a failing run names every unreachable control by class and object name.
 */
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLineEdit>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <gtest/gtest.h>

#include <functional>

#include "tests/support/widget_test_support.h"
#include "tests/support/window_fixture.h"
#include "toolkit/app/quorrel_toolkit_app.h"
#include "toolkit/bloc/miners_cubit.h"
#include "toolkit/bloc/state_holders.h"
#include "toolkit/screens/logs/logs_screen.h"
#include "toolkit/screens/main/main_screen.h"
#include "toolkit/screens/network_ranges/network_ranges_screen.h"
#include "toolkit/screens/task_history/task_history_screen.h"
#include "toolkit/util/navigator.h"
#include "toolkit/view/clone_settings/settings_to_clone_screen.h"
#include "toolkit/view/install_firmware/install_firmware_logs_screen.h"
#include "toolkit/view/install_firmware/install_firmware_screen.h"
#include "toolkit/view/pool_settings/pool_change_slots.h"
#include "toolkit/view/pool_settings/pool_settings_page.h"
#include "toolkit/view/update_firmware/update_firmware_screen.h"
#include "toolkit_services/models/tasks/implementations/install_firmware_task/install_firmware_task.h"
#include "toolkit_services/services/miners_task_service/miners_task_service.h"

using namespace widget_test_support;
using test_support::spinUntil;

namespace {

// Counts as controls the buttons, combo boxes, line edits, spin boxes and tab bars. Anything with
// an item view among its ancestors is skipped, as is any scroll bar.
bool smallestWindowIsControl(const QWidget* w) {
    for (const QWidget* p = w->parentWidget(); p != nullptr; p = p->parentWidget()) {
        if (qobject_cast<const QAbstractItemView*>(p)) return false;
    }
    if (qobject_cast<const QScrollBar*>(w)) return false;
    return qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QComboBox*>(w) ||
           qobject_cast<const QLineEdit*>(w) || qobject_cast<const QAbstractSpinBox*>(w) ||
           qobject_cast<const QTabBar*>(w);
}

// Whether the operator can reach the whole widget: it shows whole in every
// ancestor up to the window, or up to a scroll area that shows whole itself
// (scrolling brings the widget into view).
bool smallestWindowReachable(const QWidget* widget, const QWidget* window) {
    // The widget's rectangle in window coordinates; each ancestor is mapped the same way, so the
    // rectangles compare directly.
    const QRect area(widget->mapTo(window, QPoint(0, 0)), widget->size());
    for (const QWidget* p = widget->parentWidget(); p != nullptr && p != window; p = p->parentWidget()) {
        // When p is the viewport of a scroll area, the widget can be scrolled into view. The
        // question then passes to the scroll area itself: the check restarts from it, and the
        // ancestors between are not compared.
        if (auto* scroll = qobject_cast<const QAbstractScrollArea*>(p->parentWidget());
            scroll != nullptr && scroll->viewport() == p) {
            return smallestWindowReachable(scroll, window);
        }
        // Any ancestor that clips part of the widget makes it unreachable. For example, a
        // 100-pixel-wide button at x 380 in a parent 420 pixels wide fails, because 380 + 100 >
        // 420.
        if (!QRect(p->mapTo(window, QPoint(0, 0)), p->size()).contains(area)) return false;
    }
    // The window itself must hold the whole rect; a chain that reached the window without passing
    // a scroll area ends here.
    return window->rect().contains(area);
}

class SmallestWindowTest : public window_test::SimulatedWindowTest {
protected:
    SmallestWindowTest() : SimulatedWindowTest(Refresh{0.0, 0}) {}

    // Waits until every simulated device is listed, so each page is built over the full miner
    // list.
    void SetUp() override {
        SimulatedWindowTest::SetUp();
        ASSERT_TRUE(spinUntil([&] { return holders->miners()->state().miners.size() == devices.size(); },
                              std::chrono::seconds(60)));
        // The window accepts no size below its smallest.
        window->resize(420, 300);
        // Lets the resize and any layout events it posts take effect before the size is read.
        flushPostedEvents();
        ASSERT_EQ(window->size(), QuorrelToolkitApp::kMinimumWindowSize);
    }

    // The controls of the top page that cannot be reached.
    QStringList unreachable() const {
        QStringList names;
        QWidget* page = app->navigator()->top();
        // The condition flushes posted events and returns true, so the page's queued layout work
        // is delivered before visibility and geometry are read below.
        spinUntil([] {
            flushPostedEvents();
            return true;
        });
        for (QWidget* w : page->findChildren<QWidget*>()) {
            // Hidden widgets are skipped, so only what the current page and tab show is judged.
            if (!w->isVisible() || !smallestWindowIsControl(w)) continue;
            if (!smallestWindowReachable(w, window.get())) {
                // Each entry reads like QPushButton "name": the class, then the object name.
                names << QStringLiteral("%1 \"%2\"").arg(QLatin1String(w->metaObject()->className()), w->objectName());
            }
        }
        return names;
    }

    // Pushes the page, checks it and pops it again, so each call starts from the main window; the
    // trace names the page in any failure.
    void expectReachable(QWidget* page, const char* where) {
        SCOPED_TRACE(where);
        app->navigator()->push(page);
        EXPECT_EQ(unreachable(), QStringList());
        // No page asks for more.
        EXPECT_EQ(window->size(), QuorrelToolkitApp::kMinimumWindowSize);
        app->navigator()->pop();
    }
};

TEST_F(SmallestWindowTest, EveryControlOfEveryPageCanBeReached) {
    EXPECT_EQ(unreachable(), QStringList()) << "main window";
    const MainScreenActions actions = app->mainScreenActions();
    expectReachable(actions.networkRangesPage(), "network ranges");

    // The settings page is checked tab by tab, because only the current tab's controls are visible
    // and so judged by unreachable().
    QWidget* settings = actions.settingsPage();
    app->navigator()->push(settings);
    auto* tabs = settings->findChild<QTabWidget*>(QStringLiteral("settingsTabs"));
    ASSERT_NE(tabs, nullptr);
    for (int tab = 0; tab < tabs->count(); ++tab) {
        tabs->setCurrentIndex(tab);
        EXPECT_EQ(unreachable(), QStringList()) << tabs->tabText(tab).toStdString();
    }
    app->navigator()->pop();

    // The configure page is built over every listed miner, and their addresses are kept for the
    // clone page.
    const auto& miners = holders->miners()->state().miners;
    QStringList ips;
    for (const auto& miner : miners) ips << miner->ip();
    expectReachable(actions.configureMinersPage(miners), "configure miners");
    // Every slot from 1 to count is marked edit, so the pools page is checked with each slot in
    // that state; the slots are reset again afterwards so no later page sees the markers.
    PoolChangeSlots::resetForTesting();
    for (int k = 1; k <= PoolChangeSlots::count; ++k) PoolChangeSlots::slot(k).setMarker(PoolMarker::edit);
    expectReachable(new PoolSettingsPage(static_cast<int>(miners.size()), QStringLiteral("model"), std::nullopt),
                    "pools");
    PoolChangeSlots::resetForTesting();
    // A clone page over a small nested settings object and every listed miner address.
    expectReachable(new SettingsToCloneScreen({{"miner", {{"cooling", {{"mode", "auto"}}}}}}, std::nullopt, true, ips),
                    "clone");
    expectReachable(new UpdateFirmwareScreen(miners), "update firmware");
    expectReachable(new InstallFirmwareScreen(miners), "install firmware");
    // An install-logs page over a task with no miners, default parameters and the integer argument
    // 1.
    expectReachable(new InstallFirmwareLogsScreen(TaskBase::create<InstallFirmwareTask>(
                        MinersMap{}, InstallFirmwareTaskParam{}, std::int64_t{1})),
                    "install logs");
    expectReachable(new TaskHistoryScreen(MinersTaskService::instance()), "task history");
    expectReachable(new LogsScreen, "logs");
}

}  // namespace
