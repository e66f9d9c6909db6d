/*
 * Checks that notification cards, held open by an empty auto-hide map, never overlap a clickable
 * control of the page or overlay beneath them. The checks run on the main window, its overlays and
 * a set of pushed pages. The fixture's SetUp waits until the settings change has taken hold and
 * every simulated miner is listed and unlocked. restingCards collects the card rectangles only
 * once every card has stopped sliding. coveredControls intersects those rectangles with the
 * visible rectangles of interactive widgets under the top page and the other overlay layers.
 * expectNothingCovered repeats that check at a wide and a narrow window size, and the tests call
 * it after each page or layer they open.
 */
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTabBar>
#include <QTextEdit>
#include <QToolButton>
#include <gtest/gtest.h>

#include <memory>

#include "tests/support/widget_test_support.h"
#include "tests/support/window_fixture.h"
#include "tests/toolkit/dialogs/dialog_test_support.h"
#include "toolkit/app/quorrel_toolkit_app.h"
#include "toolkit/bloc/miners_cubit.h"
#include "toolkit/bloc/settings_cubit.h"
#include "toolkit/bloc/state_holders.h"
#include "toolkit/screens/logs/logs_screen.h"
#include "toolkit/screens/main/main_screen.h"
#include "toolkit/screens/main/miners_list.h"
#include "toolkit/screens/miners_export/configure_miners_export_helper.h"
#include "toolkit/screens/network_ranges/edit_network_range.h"
#include "toolkit/screens/network_ranges/network_ranges_screen.h"
#include "toolkit/screens/task_history/task_history_screen.h"
#include "toolkit/services/ui_notificator/app_notification_renderer.h"
#include "toolkit/services/ui_notificator/notification_layer.h"
#include "toolkit/util/navigator.h"
#include "toolkit/util/overlay_host.h"
#include "toolkit/view/clone_settings/settings_to_clone_screen.h"
#include "toolkit/view/component/orderable_table/orderable_table.h"
#include "toolkit/view/install_firmware/install_firmware_screen.h"
#include "toolkit/view/miner_configure_screen.h"
#include "toolkit/view/pool_settings/pool_settings_page.h"
#include "toolkit/view/update_firmware/update_firmware_screen.h"
#include "toolkit_services/services/miners_task_service/miners_task_service.h"
#include "toolkit_services/services/settings_service/settings_service.h"

using namespace widget_test_support;
using test_support::spinUntil;

namespace {

// Upper bound for the slow waits: miners unlocking in SetUp and the reboot task reaching the
// history.
constexpr std::chrono::seconds kCardsWait{60};

// The visible part of a widget, in the window's coordinates: clipped by every
// ancestor (scroll areas, panels).
QRect cardsTestVisibleRect(const QWidget* widget, const QWidget* window) {
    // Starts from the widget's own rectangle and narrows it by each ancestor below the window. For
    // example, a widget at (100,50) sized 200x40 inside a viewport at (0,0) sized 250x800 yields
    // (100,50) sized 150x40. A widget scrolled fully out of view yields an empty rectangle.
    QRect area(widget->mapTo(window, QPoint(0, 0)), widget->size());
    for (const QWidget* p = widget->parentWidget(); p != nullptr && p != window; p = p->parentWidget()) {
        area &= QRect(p->mapTo(window, QPoint(0, 0)), p->size());
    }
    return area;
}

// Any of these widget kinds counts as something the operator can click or type into, including
// whole item views and text edits.
bool cardsTestInteractive(const QWidget* w) {
    return qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QComboBox*>(w) ||
           qobject_cast<const QLineEdit*>(w) || qobject_cast<const QAbstractSpinBox*>(w) ||
           qobject_cast<const QAbstractItemView*>(w) || qobject_cast<const QTabBar*>(w) ||
           qobject_cast<const QAbstractSlider*>(w) || qobject_cast<const QTextEdit*>(w) ||
           qobject_cast<const QPlainTextEdit*>(w);
}

// The whole window over simulated devices, the refresh cycle off, cards that
// stay until closed.
class CardsBesidePagesTest : public window_test::SimulatedWindowTest {
protected:
    CardsBesidePagesTest() : SimulatedWindowTest(Refresh{0.0, 0}) {}

    void SetUp() override {
        // An empty timeout map is what keeps cards open. The spin waits until currentSettings
        // reports it, so no card shown later can hide on a timer.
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
        ASSERT_TRUE(spinUntil(unlocked, kCardsWait));
    }

    NotificationLayer* layer() const {
        // Looked up by object name. The result may be null, and restingCards treats null as no
        // cards.
        return window->findChild<NotificationLayer*>(QStringLiteral("notificationLayer"));
    }

    // The cards and their close buttons, in the window's coordinates, once
    // they have slid in.
    std::vector<QRect> restingCards() const {
        std::vector<QRect> rects;
        auto* shown = layer();
        if (shown == nullptr) return rects;
        for (auto* card : shown->cards()) {
            // A card still to the right of the side margin is sliding in. The whole result is then
            // dropped so that callers spinning on it try again, rather than measuring a card
            // mid-flight.
            if (card->card()->x() > AppNotificationRenderer::kSideMargin) return {};
            // Two rectangles per card, so two resting cards give four entries.
            rects.push_back(cardsTestVisibleRect(card->card(), window.get()));
            rects.push_back(cardsTestVisibleRect(card->closeButton(), window.get()));
        }
        return rects;
    }

    // The controls of the top page and of the other layers that some card covers.
    QStringList coveredControls() const {
        const std::vector<QRect> cards = restingCards();
        // With no card resting, a placeholder entry makes the list non-empty, so
        // expectNothingCovered fails instead of passing vacuously.
        if (cards.empty()) return {QStringLiteral("(no card shown)")};
        std::vector<QWidget*> roots{app->navigator()->top()};
        for (QWidget* l : OverlayHost::of(window.get())->layers()) {
            // The notification layer itself is skipped, otherwise each card's own close button
            // would report itself as covered.
            if (l != layer()) roots.push_back(l);
        }
        QStringList covered;
        for (QWidget* root : roots) {
            QList<QWidget*> widgets = root->findChildren<QWidget*>();
            // The root is checked too, since a pushed page or layer may itself be an interactive
            // widget.
            widgets.prepend(root);
            for (QWidget* w : widgets) {
                if (!w->isVisible() || !cardsTestInteractive(w)) continue;
                const QRect area = cardsTestVisibleRect(w, window.get());
                for (const QRect& card : cards) {
                    if (area.intersects(card)) {
                        covered << QStringLiteral("%1 %2 (%3)")
                                       .arg(QLatin1String(w->metaObject()->className()), w->objectName(),
                                            root->objectName());
                        // One entry per control, even when several cards overlap it.
                        break;
                    }
                }
            }
        }
        return covered;
    }

    // No card covers a control, at the default size and narrow.
    void expectNothingCovered(const char* where) {
        SCOPED_TRACE(where);
        for (QSize size : {QSize(1280, 800), QSize(720, 800)}) {
            SCOPED_TRACE(size.width());
            window->resize(size);
            // Layouts adjust asynchronously after a resize, so the check is retried. On failure
            // the message names each covered control with its class, name and root.
            EXPECT_TRUE(spinUntil([&] { return coveredControls().isEmpty(); }))
                << coveredControls().join(u'\n').toStdString();
        }
        // Restores the default size so the next step starts from a known layout.
        window->resize(1280, 800);
    }

    // Pushes the page, checks it and closes it.
    void expectPageFree(QWidget* page, const char* where) {
        // Push, check and pop run in this order so the navigator is back on the page it started
        // on.
        app->navigator()->push(page);
        expectNothingCovered(where);
        app->navigator()->pop();
    }

    // What the window shows (its backing store) against what it renders afresh.
    bool showsWhatItRenders() const {
        // Both images are converted to RGB32 so the equality compares pixels rather than formats.
        // A difference means something on screen was not repainted.
        const QImage shown =
            window->screen()->grabWindow(window->winId()).toImage().convertToFormat(QImage::Format_RGB32);
        return shown == window->grab().toImage().convertToFormat(QImage::Format_RGB32);
    }
};

TEST_F(CardsBesidePagesTest, AResultCardLeavesTheConfigurePageAndTheHistoryOpenedFromItUncovered) {
    // Opens the configure page, runs a reboot on the selection and confirms it, which produces a
    // task result card.
    click(screen->findChild<QToolButton*>(QStringLiteral("configureMinersButton")));
    ASSERT_TRUE(spinUntil([&] { return qobject_cast<MinerConfigureScreen*>(app->navigator()->top()); }));
    auto* page = qobject_cast<MinerConfigureScreen*>(app->navigator()->top());
    click(page->findChild<QPushButton*>(QStringLiteral("actionReboot")));
    QDialog* dialog = dialog_test::waitForDialog(QStringLiteral("dialogConfirm"));
    ASSERT_NE(dialog, nullptr);
    dialog_test::clickButton(dialog, "dialogOk");
    auto tasks = MinersTaskService::instance();
    // Waits for both the task history entry and the card coming to rest.
    ASSERT_TRUE(spinUntil([&] { return !tasks->taskHistory().empty() && !restingCards().empty(); }, kCardsWait));
    expectNothingCovered("configure page");
    // A click where the operator sees "Select none" reaches it.
    auto* none = page->findChild<QToolButton*>(QStringLiteral("selectNone"));
    const QPoint onNone = none->mapTo(window.get(), none->rect().center());
    // The click goes to whatever widget lies under that point, which could be a card. Only an
    // empty selection, with the configure page still on top, proves the button was reached and no
    // card was clicked.
    QWidget* target = window->childAt(onNone);
    ASSERT_NE(target, nullptr);
    click(target, target->mapFrom(window.get(), onNone));
    EXPECT_TRUE(page->selection().state().selectedFilteredMiners().empty());
    EXPECT_TRUE(qobject_cast<MinerConfigureScreen*>(app->navigator()->top()));

    // The card opens the history; the window shows the history page, every icon of it.
    auto* card = layer()->cards().front();
    // Clicking the body of the card navigates to the task history, and the card stays in the layer
    // afterwards.
    click(card->card(), card->card()->rect().center());
    ASSERT_TRUE(spinUntil([&] { return qobject_cast<TaskHistoryScreen*>(app->navigator()->top()); }));
    ASSERT_FALSE(layer()->cards().empty());
    EXPECT_TRUE(spinUntil([&] { return showsWhatItRenders(); }));
    expectNothingCovered("task history");
}

TEST_F(CardsBesidePagesTest, NoCardCoversAControlOfAnyPageOrPanel) {
    // A success card and an error card give four rectangles once both rest.
    NotificationService::instance().add(
        std::make_shared<SuccessNotification>(QStringLiteral("Done"), QStringLiteral("M")));
    NotificationService::instance().add(std::make_shared<ErrorNotification>(
        QStringLiteral("Task completed with errors"), QStringLiteral("Errors: 2\nError rate: 100%")));
    ASSERT_TRUE(spinUntil([&] { return restingCards().size() == 4; }));
    expectNothingCovered("main window");

    auto* table = screen->minersList()->table();
    table->displayConfigurationDialog();
    expectNothingCovered("column chooser");
    // The column chooser overlay is removed before the next layer opens, so only one overlay is
    // checked at a time.
    OverlayHost::of(window.get())->remove(table->configurationOverlay());

    const MainScreenActions actions = app->mainScreenActions();
    actions.exportMinersList(screen);
    expectNothingCovered("export chooser");
    // The export helper is closed only if it was found.
    if (auto* helper = window->findChild<ConfigureMinersExportHelper*>()) helper->close();

    auto* ranges = static_cast<NetworkRangesScreen*>(actions.networkRangesPage());
    app->navigator()->push(ranges);
    expectNothingCovered("network ranges");
    ASSERT_TRUE(spinUntil([&] { return ranges->tableModel()->rowCount() > 0; }));
    ranges->tableModel()->activate(0, 2);
    // The panel slides in to the right edge of its layer.
    ASSERT_TRUE(spinUntil([&] {
        auto* panel = window->findChild<QWidget*>(QStringLiteral("editNetworkRangePanel"));
        return panel != nullptr && panel->isVisible() &&
               panel->geometry().right() == panel->parentWidget()->rect().right();
    }));
    expectNothingCovered("range panel");
    ranges->editPanel()->closePanel();
    app->navigator()->pop();

    const auto& miners = holders->miners()->state().miners;
    QStringList ips;
    // The miners' addresses feed the clone page's constructor.
    for (const auto& miner : miners) ips << miner->ip();
    expectPageFree(actions.settingsPage(), "settings");
    expectPageFree(new LogsScreen, "logs");
    expectPageFree(new TaskHistoryScreen(MinersTaskService::instance()), "task history");
    expectPageFree(actions.configureMinersPage(miners), "configure miners");
    expectPageFree(new PoolSettingsPage(static_cast<int>(miners.size()), QStringLiteral("model"), std::nullopt),
                   "pools");
    expectPageFree(new SettingsToCloneScreen({{"miner", {{"cooling", {{"mode", "auto"}}}}}}, std::nullopt, false, ips),
                   "clone");
    expectPageFree(new UpdateFirmwareScreen(miners), "update firmware");
    expectPageFree(new InstallFirmwareScreen(miners), "install firmware");
}

}  // namespace
