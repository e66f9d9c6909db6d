/*
 * Checks that notification cards rest only in the places that pages keep clear, and that showing
 * or removing them moves no widget. It also checks that each control stays reachable by a click at
 * its centre. It runs across four window sizes on the main window, its overlays, modal dialogs and
 * the pushed pages. sweep drives each case: clear the cards, resize, wait for the layout to
 * settle, show two cards, settle again, then compare geometry and test the controls. The same
 * comparison runs once more after the cards are removed. Controls are widgets chosen by
 * cardsOverIsControl, plus the tick and clone buttons that the miner settings delegate paints
 * inside list rows. Those painted buttons are not widgets, so clicks on them are checked against
 * the list's viewport.
 */
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTextEdit>
#include <QToolButton>
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>

#include "tests/support/widget_test_support.h"
#include "tests/support/window_fixture.h"
#include "tests/toolkit/dialogs/dialog_test_support.h"
#include "toolkit/app/quorrel_toolkit_app.h"
#include "toolkit/bloc/miners_cubit.h"
#include "toolkit/bloc/settings_cubit.h"
#include "toolkit/bloc/state_holders.h"
#include "toolkit/screens/common/yes_no_dialog.h"
#include "toolkit/screens/logs/logs_screen.h"
#include "toolkit/screens/main/drawer_menu.h"
#include "toolkit/screens/main/main_screen.h"
#include "toolkit/screens/main/miners_list.h"
#include "toolkit/screens/miners_export/configure_miners_export_helper.h"
#include "toolkit/screens/network_ranges/edit_network_range.h"
#include "toolkit/screens/network_ranges/network_ranges_screen.h"
#include "toolkit/screens/task_history/task_history_screen.h"
#include "toolkit/services/ui_notificator/app_notification_renderer.h"
#include "toolkit/ui/card_places.h"
#include "toolkit/services/ui_notificator/notification_layer.h"
#include "toolkit/util/navigator.h"
#include "toolkit/util/overlay_host.h"
#include "toolkit/view/clone_settings/settings_to_clone_screen.h"
#include "toolkit/view/component/orderable_table/orderable_table.h"
#include "toolkit/view/dialog/dialog_unlock.h"
#include "toolkit/view/install_firmware/install_firmware_logs_screen.h"
#include "toolkit/view/install_firmware/install_firmware_screen.h"
#include "toolkit/view/miner_configure_screen.h"
#include "toolkit/view/miner_settings_delegate.h"
#include "toolkit/view/miner_settings_model.h"
#include "toolkit/view/pool_settings/pool_change_slots.h"
#include "toolkit/view/pool_settings/pool_settings_page.h"
#include "toolkit/view/update_firmware/update_firmware_screen.h"
#include "toolkit_services/models/tasks/implementations/install_firmware_task/install_firmware_task.h"
#include "toolkit_services/services/miners_service/miners_service.h"
#include "toolkit_services/services/miners_task_service/miners_task_service.h"
#include "toolkit_services/services/settings_service/settings_service.h"
#include "toolkit_services/util/detach.h"

using namespace widget_test_support;
using test_support::spinUntil;

namespace {

// Upper bound for miners unlocking in SetUp and for the reboot task reaching the history.
constexpr std::chrono::seconds kCardsOverWait{60};

// The window sizes: the usual, a smaller one, scale 1.5 on a 1280x800 screen
// (in the window's units) and the smallest.
const QSize kCardsOverSizes[] = {QSize(1280, 800), QSize(1024, 768), QSize(853, 533), QSize(640, 480)};

// The visible part of a widget, in the window's coordinates: clipped by every
// ancestor (scroll areas, panels).
QRect cardsOverVisibleRect(const QWidget* widget, const QWidget* window) {
    // Narrows the widget's rectangle by each ancestor below the window. A widget at (100,50) sized
    // 200x40 in a viewport at (0,0) sized 250x800 gives (100,50) sized 150x40.
    QRect area(widget->mapTo(window, QPoint(0, 0)), widget->size());
    for (const QWidget* p = widget->parentWidget(); p != nullptr && p != window; p = p->parentWidget()) {
        area &= QRect(p->mapTo(window, QPoint(0, 0)), p->size());
    }
    return area;
}

bool cardsOverInsideItemView(const QWidget* w) {
    // Walks every ancestor up to the top level, so viewports, cell editors and index widgets of a
    // table or list all count as inside it.
    for (const QWidget* p = w->parentWidget(); p != nullptr; p = p->parentWidget()) {
        if (qobject_cast<const QAbstractItemView*>(p)) return true;
    }
    return false;
}

// A control: a widget the operator clicks or types into (buttons, boxes,
// fields, tabs, and widgets that show a pointing hand: the file box, the
// clone rows). The rows and headers of tables and lists, scroll bars and
// texts are page content: cards may lie over them like any other content.
bool cardsOverIsControl(const QWidget* w) {
    // Item-view checks run first, so a button living inside a view is treated as row content. The
    // painted row buttons are covered separately by cardsOverRowButtons.
    if (qobject_cast<const QAbstractItemView*>(w) || cardsOverInsideItemView(w)) return false;
    if (qobject_cast<const QScrollBar*>(w)) return false;
    if (auto* text = qobject_cast<const QTextEdit*>(w)) return !text->isReadOnly();
    if (auto* text = qobject_cast<const QPlainTextEdit*>(w)) return !text->isReadOnly();
    // A pointing-hand cursor set explicitly marks a control whatever the widget's class, such as a
    // label acting as a button.
    if (w->testAttribute(Qt::WA_SetCursor) && w->cursor().shape() == Qt::PointingHandCursor) return true;
    return qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QComboBox*>(w) ||
           qobject_cast<const QLineEdit*>(w) || qobject_cast<const QAbstractSpinBox*>(w) ||
           qobject_cast<const QTabBar*>(w) || qobject_cast<const QAbstractSlider*>(w);
}

// The part of a control that takes clicks, in the window's coordinates: a
// tab bar's tabs (the rest of its strip does nothing), else what shows of it.
QRect cardsOverClickArea(const QWidget* w, const QWidget* window) {
    const QRect visible = cardsOverVisibleRect(w, window);
    if (auto* bar = qobject_cast<const QTabBar*>(w)) {
        QRect tabs;
        // The union of every tab's rectangle in the bar's own coordinates. For example, a bar at
        // (10,100) whose tabs span x 0..299 gives window x 10..309. A bar with no tabs yields an
        // empty area, and controlsMissed then skips it.
        for (int i = 0; i < bar->count(); ++i) tabs |= bar->tabRect(i);
        return visible & tabs.translated(bar->mapTo(window, QPoint(0, 0)));
    }
    return visible;
}

QString cardsOverName(const QWidget* w) {
    // Class name followed by the quoted object name, used in every failure list.
    return QStringLiteral("%1 \"%2\"").arg(QLatin1String(w->metaObject()->className()), w->objectName());
}

// The buttons painted in the rows of the configure page's list (the tick and
// the clone button of every row in view), with the viewport they lie in.
struct CardsOverRowButton {
    // Row index and part, for example "row 3 clone".
    QString name;
    QRect area;  // in the window's coordinates
    // The widget a click on this painted button lands on, since the button itself is not a widget.
    const QWidget* viewport;
};

std::vector<CardsOverRowButton> cardsOverRowButtons(const std::vector<QWidget*>& roots, const QWidget* window) {
    std::vector<CardsOverRowButton> buttons;
    for (QWidget* root : roots) {
        for (auto* list : root->findChildren<QListView*>()) {
            // Only visible lists drawn by the miner settings delegate have painted buttons.
            auto* delegate = qobject_cast<MinerSettingsDelegate*>(list->itemDelegate());
            if (delegate == nullptr || !list->isVisible()) continue;
            const QRect view = cardsOverVisibleRect(list->viewport(), window);
            // Every model row is visited. Rows scrolled out of view clip to an empty rectangle
            // against the viewport and are dropped.
            for (int row = 0; row < list->model()->rowCount(); ++row) {
                const QModelIndex index = list->model()->index(row, 0);
                const QRect rect = list->visualRect(index);
                std::vector<std::pair<QString, QRect>> parts{{QStringLiteral("tick"), delegate->checkBoxRect(rect)}};
                // Each row gets a tick, and a clone button only when the model marks the row as
                // cloneable.
                if (index.data(MinerSettingsModel::CanCloneRole).toBool()) {
                    parts.emplace_back(QStringLiteral("clone"), delegate->cloneButtonRect(rect));
                }
                for (const auto& [part, area] : parts) {
                    // Delegate rectangles are in viewport coordinates, so they are mapped to the
                    // window and then clipped to the viewport's visible part.
                    const QRect shown = QRect(list->viewport()->mapTo(window, area.topLeft()), area.size()) & view;
                    if (!shown.isEmpty()) {
                        buttons.push_back({QStringLiteral("row %1 %2").arg(row).arg(part), shown, list->viewport()});
                    }
                }
            }
        }
    }
    return buttons;
}

// Where every shown widget under the roots stands in the window.
using CardsOverGeometry = std::map<const QWidget*, QRect>;

// The whole window over simulated devices, the refresh cycle off, cards that
// stay until closed.
class CardsOverPagesTest : public window_test::SimulatedWindowTest {
protected:
    CardsOverPagesTest() : SimulatedWindowTest(Refresh{0.0, 0}) {}

    void SetUp() override {
        SimulatedWindowTest::SetUp();
        const AppSettings current = SettingsService::instance()->currentSettings();
        SettingsService::instance()->saveSettings(
            current.copyWith(std::nullopt, std::nullopt, std::nullopt,
                             NotificationSettings::defaults().copyWith(NotificationSettings::TimeoutMap{})));
        ASSERT_TRUE(spinUntil(
            [] { return SettingsService::instance()->currentSettings().notifications.autoHideTimeouts.empty(); }));
        // Ready means the cubit lists as many miners as there are simulated devices and each one
        // reports unlocked.
        auto unlocked = [&] {
            const auto& miners = holders->miners()->state().miners;
            return miners.size() == devices.size() &&
                   std::all_of(miners.begin(), miners.end(), [](auto& m) { return m->unlocked(); });
        };
        ASSERT_TRUE(spinUntil(unlocked, kCardsOverWait));
    }

    NotificationLayer* layer() const {
        // Looked up by object name. removeCards relies on this becoming null once every card is
        // gone.
        return window->findChild<NotificationLayer*>(QStringLiteral("notificationLayer"));
    }

    // The cards and their close buttons, in the window's coordinates, once
    // they have slid in.
    std::vector<QRect> restingCards() const {
        std::vector<QRect> rects;
        auto* shown = layer();
        if (shown == nullptr) return rects;
        for (auto* card : shown->cards()) {
            // A card still right of the side margin is sliding in. The whole result is dropped so
            // that spinning callers retry.
            if (card->card()->x() > AppNotificationRenderer::kSideMargin) return {};
            rects.push_back(cardsOverVisibleRect(card->card(), window.get()));
            rects.push_back(cardsOverVisibleRect(card->closeButton(), window.get()));
        }
        return rects;
    }

    // Five of the tallest ordinary cards (results with errors of the task
    // with the longest name): two take the places, three wait.
    void showTwoCards() {
        // Only two places exist, so three of the five identical cards queue up in the layer.
        for (int i = 0; i < 5; ++i) {
            NotificationService::instance().add(std::make_shared<WarningNotification>(
                QStringLiteral("Task completed with errors"),
                QStringLiteral("Reset Autotune profiles task where completed with errors\nSuccess: 10000\n"
                               "Errors: 10000\nError rate: 50%")));
        }
        // Four rectangles means two cards, each with its close button, have come to rest.
        ASSERT_TRUE(spinUntil([&] { return restingCards().size() == 4; }));
        // All five have renderers, although only two are placed.
        EXPECT_EQ(window->findChildren<AppNotificationRenderer*>().size(), 5);
        EXPECT_EQ(layer()->waitingCount(), 3);
        // They rest in the places the pages keep clear.
        const QRect places = CardPlaces::rect(window->size());
        // Each card and close-button rectangle must lie wholly inside the reserved area for the
        // current window size.
        for (const QRect& card : restingCards()) EXPECT_TRUE(places.contains(card)) << card.y() << " " << card.bottom();
    }

    void removeCards() {
        // Removes from the front until the service's list is empty.
        while (!NotificationService::instance().notifications().empty()) {
            NotificationService::instance().remove(NotificationService::instance().notifications().front());
        }
        // Waits for the layer to disappear so the next geometry sample is taken with no cards at
        // all.
        ASSERT_TRUE(spinUntil([&] { return layer() == nullptr; }));
    }

    CardsOverGeometry geometryOf(const std::vector<QWidget*>& roots) const {
        CardsOverGeometry shown;
        for (QWidget* root : roots) {
            QList<QWidget*> widgets = root->findChildren<QWidget*>();
            widgets.prepend(root);
            for (QWidget* w : widgets) {
                // Separate windows such as dialogs are left out, since their position is not in
                // this window's coordinates.
                if (w->isVisible() && !w->isWindow()) shown[w] = QRect(w->mapTo(window.get(), QPoint()), w->size());
            }
        }
        return shown;
    }

    // The geometry once the layouts have come to rest.
    CardsOverGeometry settled(const std::function<std::vector<QWidget*>()>& roots) const {
        CardsOverGeometry last;
        // The spin's result is not checked: if layouts never settle, the latest sample is
        // returned.
        spinUntil([&] {
            // Pending posted events, such as layout requests, are delivered before each sample.
            flushPostedEvents();
            CardsOverGeometry now = geometryOf(roots());
            // Two equal non-empty samples in a row count as settled. An empty sample never does.
            const bool same = !now.empty() && now == last;
            last = std::move(now);
            return same;
        });
        return last;
    }

    static QStringList moved(const CardsOverGeometry& before, const CardsOverGeometry& after) {
        QStringList names;
        for (const auto& [w, rect] : before) {
            auto it = after.find(w);
            // A widget that vanished or changed rectangle is listed. Widgets only in the after
            // sample are listed with "(new)". An empty result means nothing moved.
            if (it == after.end() || it->second != rect) names << cardsOverName(w);
        }
        for (const auto& [w, rect] : after) {
            if (before.count(w) == 0) names << cardsOverName(w) + QStringLiteral(" (new)");
        }
        return names;
    }

    // The controls under the roots that meet the area.
    QStringList controlsMeeting(const std::vector<QWidget*>& roots, const QRect& area) const {
        QStringList names;
        for (const auto& [w, rect] : geometryOf(roots)) {
            if (!cardsOverIsControl(w)) continue;
            const QRect visible = cardsOverClickArea(w, window.get());
            // Widgets are tested by click area, not full rectangle, so a tab bar's empty strip may
            // meet the places.
            if (!visible.isEmpty() && visible.intersects(area)) names << cardsOverName(w);
        }
        for (const auto& button : cardsOverRowButtons(roots, window.get())) {
            if (button.area.intersects(area)) names << button.name;
        }
        return names;
    }

    // The controls under the roots that a click at their centre misses.
    QStringList controlsMissed(const std::vector<QWidget*>& roots) const {
        QStringList names;
        for (const auto& [w, rect] : geometryOf(roots)) {
            if (!cardsOverIsControl(w)) continue;
            const QRect visible = cardsOverClickArea(w, window.get());
            if (visible.isEmpty()) continue;
            QWidget* at = window->childAt(visible.center());
            // A hit on a child also counts as reaching the control, such as the line edit inside a
            // spin box.
            if (at != w && !w->isAncestorOf(at)) names << cardsOverName(w);
        }
        for (const auto& button : cardsOverRowButtons(roots, window.get())) {
            // Painted buttons pass only when the hit widget is exactly their list's viewport.
            if (window->childAt(button.area.center()) != button.viewport) names << button.name;
        }
        return names;
    }

    // At both sizes, with and without two cards: no widget under the roots
    // moves, no control of the top roots meets the places of the cards
    // (`keptClear`: pages), and a click at the centre of every control of the
    // top roots reaches it.
    void sweep(const char* where, const std::function<std::vector<QWidget*>()>& roots,
               const std::function<std::vector<QWidget*>()>& topRoots, bool keptClear) {
        SCOPED_TRACE(where);
        for (QSize size : kCardsOverSizes) {
            SCOPED_TRACE(size.width());
            // Each size starts from no cards, so the baseline shows the layout as it is without
            // them.
            removeCards();
            window->resize(size);
            const CardsOverGeometry before = settled(roots);
            // An empty baseline would make every later comparison pass trivially, so it stops the
            // size here.
            ASSERT_FALSE(before.empty());
            showTwoCards();
            const CardsOverGeometry withCards = settled(roots);
            EXPECT_EQ(moved(before, withCards), QStringList());
            if (keptClear) EXPECT_EQ(controlsMeeting(topRoots(), CardPlaces::rect(size)), QStringList());
            EXPECT_EQ(controlsMissed(topRoots()), QStringList());
            removeCards();
            // Removing the cards must also leave every widget where it was before they appeared.
            EXPECT_EQ(moved(before, settled(roots)), QStringList());
        }
        // Restores the default size for the steps that follow.
        window->resize(1280, 800);
    }

    // The top page.
    void sweepTop(const char* where) {
        // The same root serves for both the movement check and the control checks.
        auto top = [this] { return std::vector<QWidget*>{app->navigator()->top()}; };
        sweep(where, top, top, true);
    }

    void sweepPage(QWidget* page, const char* where) {
        app->navigator()->push(page);
        sweepTop(where);
        app->navigator()->pop();
    }

    // A layer shown over the top page, the cards coming after it: they stay
    // beneath it.
    void sweepLayer(QWidget* shownLayer, const char* where) {
        ASSERT_NE(shownLayer, nullptr);
        // The QPointer lets the root lambdas drop the layer if it is destroyed during the sweep,
        // rather than touch a deleted widget.
        QPointer<QWidget> guard(shownLayer);
        sweep(
            where,
            [this, guard] {
                std::vector<QWidget*> roots{app->navigator()->top()};
                if (guard) roots.push_back(guard.data());
                return roots;
            },
            [guard] { return guard ? std::vector<QWidget*>{guard.data()} : std::vector<QWidget*>{}; }, false);
    }

    QWidget* shownLayer(const QString& name) const {
        for (QWidget* l : OverlayHost::of(window.get())->layers()) {
            // Returns the first layer with that object name, or null, which sweepLayer's assertion
            // then reports.
            if (l->objectName() == name) return l;
        }
        return nullptr;
    }
};

TEST_F(CardsOverPagesTest, TheMainWindowAndItsLayersHoldStillUnderTheCards) {
    sweepTop("main window");

    auto* table = screen->minersList()->table();
    ASSERT_NE(table, nullptr);
    table->displayConfigurationDialog();
    sweepLayer(table->configurationOverlay(), "column chooser");
    // Each layer is removed before the next opens, so the sweeps see one overlay at a time.
    OverlayHost::of(window.get())->remove(table->configurationOverlay());

    app->mainScreenActions().exportMinersList(screen);
    // The export chooser is found as a layer named configurationOverlay.
    sweepLayer(shownLayer(QStringLiteral("configurationOverlay")), "export chooser");
    if (auto* helper = window->findChild<ConfigureMinersExportHelper*>()) helper->close();

    screen->openDrawer();
    // Once it has slid in.
    ASSERT_TRUE(spinUntil([&] {
        auto* panel = window->findChild<QWidget*>(QStringLiteral("drawerPanel"));
        // Swept only once the panel has slid fully in and its left edge is at zero.
        return panel != nullptr && panel->isVisible() && panel->x() == 0;
    }));
    sweepLayer(shownLayer(QStringLiteral("drawerMenu")), "drawer");
    OverlayHost::of(window.get())->remove(shownLayer(QStringLiteral("drawerMenu")));

    // The unlock dialog is a window of its own: the cards never reach it.
    detach(screen->unlock(), QStringLiteral("unlock dialog"));
    ASSERT_TRUE(spinUntil([] { return qobject_cast<UnlockDialog*>(QApplication::activeModalWidget()); }));
    auto* dialog = qobject_cast<UnlockDialog*>(QApplication::activeModalWidget());
    EXPECT_TRUE(dialog->isWindow());
    const QRect dialogBefore = dialog->geometry();
    showTwoCards();
    // Showing cards must leave the separate dialog window's geometry unchanged.
    EXPECT_EQ(dialog->geometry(), dialogBefore);
    removeCards();
    dialog->reject();
}

TEST_F(CardsOverPagesTest, TheRangesPageItsPanelAndItsQuestionHoldStillUnderTheCards) {
    auto* ranges = static_cast<NetworkRangesScreen*>(app->mainScreenActions().networkRangesPage());
    app->navigator()->push(ranges);
    sweepTop("network ranges");

    ASSERT_TRUE(spinUntil([&] { return ranges->tableModel()->rowCount() > 0; }));
    // After this call the test waits for the edit panel to appear.
    ranges->tableModel()->activate(0, 2);
    ASSERT_TRUE(spinUntil([&] {
        auto* panel = window->findChild<QWidget*>(QStringLiteral("editNetworkRangePanel"));
        // The panel is measured only after its right edge meets its parent's right edge.
        return panel != nullptr && panel->isVisible() &&
               panel->geometry().right() == panel->parentWidget()->rect().right();
    }));
    sweepLayer(ranges->editPanel(), "range panel");
    ranges->editPanel()->closePanel();

    // The question is a window of its own: the cards never reach it.
    auto answer =
        dialog_test::start(YesNoDialog::ask(ranges, QStringLiteral("Are you sure you want to delete selected ranges?")));
    ASSERT_TRUE(spinUntil([&] { return dialog_test::shownDialog(QStringLiteral("yesNoDialog")) != nullptr; }));
    auto* question = dialog_test::shownDialog(QStringLiteral("yesNoDialog"));
    EXPECT_TRUE(question->isWindow());
    const QRect questionBefore = question->geometry();
    showTwoCards();
    EXPECT_EQ(question->geometry(), questionBefore);
    removeCards();
    question->reject();
    // Waits for the asynchronous question to finish after rejection before popping the page.
    ASSERT_TRUE(spinUntil([&] { return answer->done; }));
    app->navigator()->pop();
}

TEST_F(CardsOverPagesTest, TheConfigurePageAndItsPagesHoldStillUnderTheCards) {
    const auto& miners = holders->miners()->state().miners;
    QStringList ips;
    for (const auto& miner : miners) ips << miner->ip();
    sweepPage(app->mainScreenActions().configureMinersPage(miners), "configure miners");
    // Every pool row with its three fields.
    PoolChangeSlots::resetForTesting();
    for (int k = 1; k <= PoolChangeSlots::count; ++k) PoolChangeSlots::slot(k).setMarker(PoolMarker::edit);
    sweepPage(new PoolSettingsPage(static_cast<int>(miners.size()), QStringLiteral("model"), std::nullopt), "pools");
    // Reset again so the slot markers do not carry over into the later pages.
    PoolChangeSlots::resetForTesting();
    sweepPage(new SettingsToCloneScreen({{"miner", {{"cooling", {{"mode", "auto"}}}}}, {"ui", {{"theme", "dark"}}}},
                                        std::nullopt, true, ips),
              "clone");
    sweepPage(new UpdateFirmwareScreen(miners), "update firmware");
    sweepPage(new InstallFirmwareScreen(miners), "install firmware");
    // An install task with no miners and default parameters, enough to build the logs page.
    auto install = TaskBase::create<InstallFirmwareTask>(MinersMap{}, InstallFirmwareTaskParam{}, std::int64_t{1});
    sweepPage(new InstallFirmwareLogsScreen(install), "install logs");
}

TEST_F(CardsOverPagesTest, TheSettingsHistoryAndLogsPagesHoldStillUnderTheCards) {
    auto* settings = app->mainScreenActions().settingsPage();
    app->navigator()->push(settings);
    auto* tabs = settings->findChild<QTabWidget*>(QStringLiteral("settingsTabs"));
    ASSERT_NE(tabs, nullptr);
    for (int tab = 0; tab < tabs->count(); ++tab) {
        tabs->setCurrentIndex(tab);
        // Each tab is swept separately, with its text used as the trace label.
        sweepTop(tabs->tabText(tab).toUtf8().constData());
    }
    app->navigator()->pop();

    // A history with entries: a reboot of the three miners.
    auto tasks = MinersTaskService::instance();
    std::vector<QString> ips;
    for (const auto& device : devices) ips.push_back(device->ip());
    // Reboots every simulated device so the history page has entries to lay out.
    detach(MinersService::instance()->reboot(ips), QStringLiteral("reboot"));
    ASSERT_TRUE(spinUntil([&] { return !tasks->taskHistory().empty(); }, kCardsOverWait));
    // Clears the cards the reboot may have raised before the history page is pushed.
    removeCards();
    sweepPage(new TaskHistoryScreen(tasks), "task history");
    sweepPage(new LogsScreen, "logs");
}

// The places are kept clear, not the height of a whole column: the unlock
// fields below the places are as wide as their column.
TEST_F(CardsOverPagesTest, TheSettingsFieldsBelowThePlacesKeepTheirColumnsWidth) {
    auto* settings = app->mainScreenActions().settingsPage();
    app->navigator()->push(settings);
    auto* unlock = settings->findChild<QWidget*>(QStringLiteral("editUnlockMethod"));
    ASSERT_NE(unlock, nullptr);
    for (QSize size : kCardsOverSizes) {
        SCOPED_TRACE(size.width());
        window->resize(size);
        settled([&] { return std::vector<QWidget*>{settings}; });
        const QRect places = CardPlaces::rect(size);
        // The x of the unlock editor's rightmost pixel, width - 1, in window coordinates.
        const int columnRight = unlock->mapTo(window.get(), QPoint(unlock->width() - 1, 0)).x();
        int below = 0;
        for (auto* field : unlock->findChildren<QLineEdit*>()) {
            if (!field->isVisible()) continue;
            const QRect rect(field->mapTo(window.get(), QPoint()), field->size());
            // Fields whose top lies at or above the bottom of the places are skipped. Only fields
            // fully below the places must reach the column's right edge.
            if (rect.top() <= places.bottom()) continue;
            ++below;
            EXPECT_EQ(rect.right(), columnRight) << field->objectName().toStdString();
        }
        // Each size must have at least one field below the places, otherwise the width check never
        // ran.
        EXPECT_GT(below, 0);
    }
    window->resize(1280, 800);
    app->navigator()->pop();
}

TEST_F(CardsOverPagesTest, AClickOnACardStillOpensTheHistory) {
    showTwoCards();
    auto* card = layer()->cards().front();
    click(card->card(), card->card()->rect().center());
    EXPECT_TRUE(spinUntil([&] { return qobject_cast<TaskHistoryScreen*>(app->navigator()->top()); }));
    // After the click the layer still holds exactly two cards.
    EXPECT_EQ(layer()->cards().size(), 2u);
}

}  // namespace
