/*
 * Checks that Tab visits the controls of each page, layer and dialog in an expected order, that
 * every focused control shows a focus ring, and that modal ones keep the focus inside. Each
 * TabCycleCase opens its target through TabCycleTest helpers: button clicks, direct navigator
 * pushes or keys. tabCycle then presses Tab and records object names until the focus comes back to
 * where it started. cycleMatches compares that ring with the expected list, allowing for rotation
 * and one "..." gap. closeCase removes what was opened and waits for the home page to hold the
 * keyboard again. All cases run in listed order in one test and share one window, so each depends
 * on the previous one being closed.
 */
#include <QDialog>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/toolkit/dialogs/dialog_test_support.h"
#include "tests/toolkit/keyboard/keyboard_window_fixture.h"
#include "toolkit/screens/main/main_screen.h"
#include "toolkit/screens/main/miners_list.h"
#include "toolkit/util/backdrop.h"
#include "toolkit/util/navigator.h"
#include "toolkit/view/component/orderable_table/orderable_table.h"
#include "toolkit/view/install_firmware/install_firmware_screen.h"

using namespace keyboard_test;
using widget_test_support::click;
using widget_test_support::visibleChild;

namespace {

// Declared ahead because TabCycleCase::open takes a TabCycleTest reference.
class TabCycleTest;

// One page, layer or dialog: what Tab visits there, in order, from where
// the focus is when it opens. A modal one must keep the focus inside. "..."
// in the list stands for any names between the ones around it.
struct TabCycleCase {
    const char* name;
    // Opens the target and returns its root widget. Null means opening failed, and the loop stops
    // on ASSERT.
    std::function<QWidget*(TabCycleTest&)> open;
    std::vector<QString> expected;
    // When true, every focused control must be inside the root, and closeCase closes it with
    // Escape first.
    bool modal = false;
};

class TabCycleTest : public KeyboardWindowTest {
public:
    using KeyboardWindowTest::app;
    using KeyboardWindowTest::holders;
    using KeyboardWindowTest::key;
    using KeyboardWindowTest::layer;
    using KeyboardWindowTest::screen;
    using KeyboardWindowTest::toClonableRow;

    QWidget* top() const { return app->navigator()->top(); }

    // Clicks the named visible button, then spins until shown gives a widget. It returns null if
    // the button is missing or nothing appears; EXPECT records the failure and the caller decides.
    QWidget* clickFor(const QString& button, const std::function<QWidget*()>& shown) {
        auto* widget = visibleChild<QWidget>(window.get(), button);
        EXPECT_NE(widget, nullptr) << button.toStdString();
        if (widget == nullptr) return nullptr;
        click(widget);
        QWidget* found = nullptr;
        // The assignment inside the condition keeps the widget that ended the wait, so shown is
        // not called again.
        EXPECT_TRUE(spinUntil([&] { return (found = shown()) != nullptr; })) << button.toStdString();
        return found;
    }
    QWidget* pageFrom(const QString& button, const QString& page) {
        // Non-null only once the navigator's top page has the expected name.
        return clickFor(button, [this, page]() -> QWidget* { return top()->objectName() == page ? top() : nullptr; });
    }
    QWidget* layerFrom(const QString& button, const QString& name) {
        return clickFor(button, [this, name] { return layer(name); });
    }
    QWidget* dialogFrom(const QString& button, const QString& name) {
        QWidget* dialog = clickFor(button, [name]() -> QWidget* { return dialog_test::shownDialog(name); });
        // A window manager activates a new dialog; offscreen, the test does.
        if (dialog != nullptr) QApplication::setActiveWindow(dialog);
        // With a null dialog the condition stays false until the timeout, which records the
        // failure.
        EXPECT_TRUE(spinUntil([dialog] {
            return dialog != nullptr && dialog->isAncestorOf(QApplication::focusWidget());
        }));
        return dialog;
    }
    QWidget* drawer() {
        QWidget* menu = layerFrom("drawerButton", "drawerMenu");
        auto* panel = menu != nullptr ? menu->findChild<QWidget*>(QStringLiteral("drawerPanel")) : nullptr;
        // The drawer slides in; Tab is measured only once its panel reaches x == 0.
        EXPECT_TRUE(panel != nullptr && spinUntil([panel] { return panel->x() == 0; })) << "slid in";
        return menu;
    }

    // The object names Tab visits, from the control with the focus round to
    // it again; each one checked while it has the focus.
    std::vector<QString> tabCycle(QWidget* root, bool modal) {
        std::vector<QWidget*> visited;
        if (QWidget* focus = QApplication::focusWidget(); focus != nullptr && (focus->focusPolicy() & Qt::TabFocus)) {
            visited.push_back(focus);
            check(root, focus, modal);
        }
        // Stops after 120 presses if the focus never returns to the first control, so a runaway
        // cycle ends with a list that cannot match.
        for (int presses = 0; presses < 120; ++presses) {
            key(Qt::Key_Tab);
            QWidget* now = QApplication::focusWidget();
            // The check comes before push_back, so the starting control is not listed twice.
            if (!visited.empty() && now == visited.front()) break;
            visited.push_back(now);
            if (now == nullptr) break;
            check(root, now, modal);
        }
        std::vector<QString> visitedNames;
        for (QWidget* w : visited) visitedNames.push_back(w != nullptr ? w->objectName() : QStringLiteral("<none>"));
        return visitedNames;
    }

    void check(QWidget* root, QWidget* focus, bool modal) {
        SCOPED_TRACE(focus->objectName().toStdString());
        EXPECT_TRUE(ringAround(focus)) << "the focused control is plainly marked";
        // The root itself may hold the focus, as well as any descendant.
        if (modal) EXPECT_TRUE(root == focus || root->isAncestorOf(focus)) << "the focus stays inside";
    }

    // Closes what a case opened (a modal one from the keyboard) and comes back home.
    void closeCase(QWidget* root, bool modal) {
        // Modal targets must close from the keyboard. Non-modal pages are left for popToHome.
        if (modal) {
            key(Qt::Key_Escape);
            EXPECT_TRUE(spinUntil([&] { return !root->isVisible(); })) << "Escape closes it";
        }
        // Rejects a dialog that is still shown, and removes Backdrop layers that a case may have
        // left, before returning home.
        if (QDialog* open = dialog_test::anyShownDialog()) open->reject();
        auto* host = OverlayHost::of(window.get());
        for (QWidget* shown : host->layers()) {
            if (qobject_cast<Backdrop*>(shown) != nullptr) host->remove(shown);
        }
        app->navigator()->popToHome();
        // The window has the keyboard back, on the home page.
        EXPECT_TRUE(spinUntil([&] {
            widget_test_support::flushPostedEvents();
            return QApplication::activeWindow() == window.get() && QApplication::focusWidget() != nullptr &&
                   app->navigator()->top()->isAncestorOf(QApplication::focusWidget());
        }));
    }
};

// The cycle is a ring: it is read from the expected first name.
bool cycleMatches(std::vector<QString> cycle, const std::vector<QString>& expected) {
    // The cycle is taken by value so it can be rotated to start at the expected first name. If
    // that name is missing, the order is left as it is and the comparison fails.
    if (auto first = std::find(cycle.begin(), cycle.end(), expected.front()); first != cycle.end()) {
        std::rotate(cycle.begin(), first, cycle.end());
    }
    // Only the first "..." is a gap. With none, the rotated cycle must equal the list exactly.
    const auto gap = std::find(expected.begin(), expected.end(), QStringLiteral("..."));
    if (gap == expected.end()) return cycle == expected;
    const auto head = static_cast<std::size_t>(gap - expected.begin());
    const std::size_t tail = expected.size() - head - 1;
    // Example: {a, b, ..., z} gives head 2 and tail 1, so the cycle needs at least 3 names, must
    // start with a, b and must end with z.
    return cycle.size() >= head + tail && std::equal(expected.begin(), gap, cycle.begin()) &&
           std::equal(gap + 1, expected.end(), cycle.end() - static_cast<std::ptrdiff_t>(tail));
}

std::string cycleNames(const std::vector<QString>& cycle) {
    std::string out;
    // Joins the names with single spaces for the failure message.
    for (const auto& name : cycle) out += (out.empty() ? "" : " ") + name.toStdString();
    return out;
}

std::vector<QString> cycleList(std::initializer_list<const char*> list) {
    std::vector<QString> out;
    for (const char* name : list) out.emplace_back(QLatin1String(name));
    return out;
}

// The column chooser's boxes, one per column, then the given names.
std::vector<QString> cycleColumnBoxesThen(std::initializer_list<const char*> after) {
    std::vector<QString> out;
    // 26 boxes, named configurationVisible0 to configurationVisible25, in index order.
    for (int p = 0; p < 26; ++p) out.push_back(QStringLiteral("configurationVisible%1").arg(p));
    for (const char* name : after) out.emplace_back(QLatin1String(name));
    return out;
}

QWidget* cycleConfigurePage(TabCycleTest& t) { return t.pageFrom("configureMinersButton", "minerConfigureScreen"); }

QWidget* cycleRangesPage(TabCycleTest& t) {
    QWidget* page = t.pageFrom("networkRangesButton", "networkRangesScreen");
    // The range field takes the focus once the page is up.
    EXPECT_TRUE(spinUntil([] { return QApplication::focusWidget()->objectName() == QStringLiteral("rangeInput"); }));
    return page;
}

QWidget* cycleSettingsPage(TabCycleTest& t, int tab) {
    // The settings page is pushed directly and its tab chosen by index. The focus goes to the page
    // itself, so Tab starts from the page's first control.
    QWidget* page = t.app->mainScreenActions().settingsPage();
    t.app->navigator()->push(page);
    page->findChild<QTabWidget*>(QStringLiteral("settingsTabs"))->setCurrentIndex(tab);
    page->setFocus();
    return page;
}

QWidget* cycleRangePanel(TabCycleTest& t) {
    QWidget* page = cycleRangesPage(t);
    auto* table = page->findChild<QAbstractItemView*>(QStringLiteral("networkRangesTable"));
    table->setFocus(Qt::TabFocusReason);
    // Column 2 of row 0 is the edit icon; Return there opens that range's panel.
    table->setCurrentIndex(table->model()->index(0, 2));  // the edit icon
    t.key(Qt::Key_Return);
    QWidget* panel = nullptr;
    EXPECT_TRUE(spinUntil([&] { return (panel = t.layer(QStringLiteral("editNetworkRange"))) != nullptr; }));
    if (panel == nullptr) return nullptr;
    auto* inner = panel->findChild<QWidget*>(QStringLiteral("editNetworkRangePanel"));
    // The inner panel slides in from the right. It has arrived when its right edge is the
    // overlay's last pixel column, width - 1.
    EXPECT_TRUE(spinUntil([&] { return inner->geometry().right() == panel->width() - 1; })) << "slid in";
    return panel;
}

QWidget* cycleClonePage(TabCycleTest& t) {
    QWidget* page = cycleConfigurePage(t);
    // Moves the current row to a clonable one so Return runs its clone button.
    EXPECT_GE(t.toClonableRow(page), 0);
    t.key(Qt::Key_Return);  // the row's clone button
    QWidget* clone = nullptr;
    // Each check stores the current top page, so the matching one is returned.
    EXPECT_TRUE(spinUntil([&] { return (clone = t.top())->objectName() == QStringLiteral("settingsToCloneScreen"); }));
    return clone;
}

TEST_F(TabCycleTest, TabVisitsEveryControlOfAPageInReadingOrderAndStaysInsideModalOnes) {
    const std::vector<TabCycleCase> cases = {
        {"main window",
         [](TabCycleTest& t) {
             t.top()->setFocus();
             return t.top();
         },
         cycleList({"drawerButton", "unlockButton", "tasksProgress", "orderableHeader", "minersTable",
                    "configureMinersButton",
                    "rescanButton", "networkRangesButton"})},
        {"drawer", [](TabCycleTest& t) { return t.drawer(); },
         cycleList({"drawerExport", "drawerLogs", "drawerSettings"}), true},
        {"network ranges", cycleRangesPage,
         cycleList({"rangeInput", "scanButton", "orderableHeader", "networkRangesTable", "selectAllRanges",
                    "deselectAllRanges", "importRanges", "exportRanges", "deleteSelectedRanges", "selectIps",
                    "pageBack", "tasksProgress"})},
        {"range panel", cycleRangePanel,
         cycleList({"editRange", "editDescription", "overrideUnlockMethod", "overrideNetworkTimeout", "editRangeCancel",
                    "editRangeApply", "editRangeDelete"}),
         true},
        {"settings, Miners", [](TabCycleTest& t) { return cycleSettingsPage(t, 0); },
         cycleList({"pageBack", "tasksProgress", "qt_tabwidget_tabbar", "timeout_detectConnection",
                    "timeout_updateConnection", "timeout_send", "timeout_receive", "timeout_sendFile",
                    "rediscoveryIterations", "statisticsRefreshTime", "restoreCvitekFirmware", "skipUnknownMiners",
                    "unlockEnabled_quorrel", "unlockType_quorrel", "unlockPassword_quorrel",
                    "unlockEnabled_stockAntminer", "unlockType_stockAntminer", "unlockLogin_stockAntminer",
                    "unlockPassword_stockAntminer",
                    "unlockEnabled_avalon", "unlockType_avalon", "unlockLogin_avalon", "unlockPassword_avalon",
                    "unlockEnabled_whatsMiner", "unlockType_whatsMiner", "unlockLogin_whatsMiner",
                    "unlockPassword_whatsMiner", "loadDefaults", "saveSettings"})},
        {"settings, Notifications & Logging", [](TabCycleTest& t) { return cycleSettingsPage(t, 1); },
         cycleList({"pageBack", "tasksProgress", "qt_tabwidget_tabbar", "displayTimeout_information",
                    "displayTimeout_success", "displayTimeout_warning", "displayTimeout_error", "changeLogFilesPath",
                    "fileLoggingLevel", "memoryLoggingLevel", "memoryLogsLimit", "loadDefaults", "saveSettings"})},
        {"settings, Advanced", [](TabCycleTest& t) { return cycleSettingsPage(t, 2); },
         cycleList({"pageBack", "tasksProgress", "qt_tabwidget_tabbar", "threadCount", "taskTimeout",
                    "parallelTaskCount", "loadDefaults", "saveSettings"})},
        {"configure miners", cycleConfigurePage,
         cycleList({"pageBack", "tasksProgress", "filterMinerType", "filterInstallType", "filterPlatform",
                    "filterFirmware", "filterProfile", "filterStatus", "selectAll", "selectNone", "minerList",
                    "actionUpdateFirmware", "actionInstallFirmware", "actionRemoveFirmware", "actionChangePassword",
                    "actionAddApiKey", "actionRemoveApiKey", "actionChangePools", "actionPause", "actionResume",
                    "actionRestart", "actionReboot", "actionFindMinerStart", "actionFindMinerStop",
                    "actionResetAutotune", "refreshButton"})},
        {"update firmware",
         [](TabCycleTest& t) {
             cycleConfigurePage(t);
             return t.pageFrom("actionUpdateFirmware", "updateFirmwareScreen");
         },
         cycleList({"pageBack", "tasksProgress", "updateFileBox", "threadsLimited", "threadsAmount",
                    "updateFirmwareButton"})},
        {"install firmware",
         [](TabCycleTest& t) -> QWidget* {
             // The install page is pushed directly, built from the miners currently in state.
             auto* page = new InstallFirmwareScreen(t.holders->miners()->state().miners);
             t.app->navigator()->push(page);
             return page;
         },
         cycleList({"pageBack", "tasksProgress", "installSelectFolder", "installFirmwareName",
                    "installFirmwareVersion", "installThreads", "installSshPort", "installMinerModel", "installTargets",
                    "installFirmwareButton"})},
        {"configure pools",
         [](TabCycleTest& t) {
             cycleConfigurePage(t);
             return t.pageFrom("actionChangePools", "poolSettingsPage");
         },
         cycleList({"pageBack", "tasksProgress", "poolMarker1", "poolMarker2", "poolMarker3", "poolApply"})},
        {"column overlay",
         [](TabCycleTest& t) {
             auto* table = t.screen->minersList()->findChild<OrderableTable*>(QStringLiteral("minersTable"));
             // Opens the chooser as the header's gear would, without a click.
             table->displayConfigurationDialog();
             return t.layer(QStringLiteral("configurationOverlay"));
         },
         cycleColumnBoxesThen({"configurationReset", "configurationClose"}), true},
        {"export chooser",
         [](TabCycleTest& t) {
             t.drawer();
             return t.layerFrom("drawerExport", "configurationOverlay");
         },
         // "Export" is disabled until a file is chosen.
         cycleColumnBoxesThen({"exportSelectAll", "exportUnselectAll", "exportSelectFile", "configurationReset",
                               "configurationClose"}),
         true},
        {"delete ranges question",
         [](TabCycleTest& t) {
             cycleRangesPage(t);
             return t.dialogFrom("deleteSelectedRanges", "yesNoDialog");
         },
         cycleList({"noButton", "yesButton"}), true},
        {"reboot confirmation",
         [](TabCycleTest& t) {
             cycleConfigurePage(t);
             return t.dialogFrom("actionReboot", "dialogConfirm");
         },
         cycleList({"dialogCancel", "dialogOk"}), true},
        {"unlock dialog", [](TabCycleTest& t) { return t.dialogFrom("unlockButton", "dialogUnlock"); },
         cycleList({"unlockPassword", "unlockUseApiKey", "unlockSkipUnlocked", "unlockCancel", "unlockOk"}), true},
        {"task history", [](TabCycleTest& t) { return t.pageFrom("tasksProgress", "taskHistoryScreen"); },
         cycleList({"pageBack"})},
        {"logs",
         [](TabCycleTest& t) {
             t.drawer();
             return t.pageFrom("drawerLogs", "logsScreen");
         },
         cycleList({"pageBack", "logsList"})},
        // Last: its refresh enters the task history.
        {"clone settings", cycleClonePage,
         cycleList({"pageBack", "tasksProgress", "cloneLayoutCheck", "cloneCheck:miner", "...", "cloneButton"})},
    };
    for (const TabCycleCase& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget* root = c.open(*this);
        ASSERT_NE(root, nullptr);
        // A disabled control is off the Tab path (the layout box of a source without a layout).
        std::vector<QString> expected = c.expected;
        // Only names found under the root and disabled are dropped. Names not found under it stay
        // expected, such as the shared controls outside some pages.
        std::erase_if(expected, [root](const QString& name) {
            auto* control = root->findChild<QWidget*>(name);
            return control != nullptr && !control->isEnabled();
        });
        // The cycle is read from wherever open() left the focus.
        const std::vector<QString> cycle = tabCycle(root, c.modal);
        EXPECT_TRUE(cycleMatches(cycle, expected)) << cycleNames(cycle);
        // Runs even after a mismatch, so later cases still start from the home page.
        closeCase(root, c.modal);
    }
}

}  // namespace
