/*
 * Checks, across the main window and the screens reachable from it, that each scroll bar able to
 * scroll draws its thumb at the start when its value is at the minimum and at the end when it is
 * at the maximum. The fixture is a simulated window over three devices, and SetUp waits until all
 * three are listed so the miners table has rows. Each screen is opened by a small function and its
 * layouts are settled. The thumb's place is then found from a grab of the bar's pixels by
 * drawnThumbOf, so the test judges what is painted. After each screen every overlay layer is
 * removed and the navigator pops back to home.
 */
#include <QAbstractScrollArea>
#include <QImage>
#include <QScrollBar>
#include <QTabWidget>
#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

#include "tests/support/app_theme_scope.h"
#include "tests/support/window_fixture.h"
#include "toolkit/bloc/miners_cubit.h"
#include "toolkit/screens/main/miners_list.h"
#include "toolkit/util/overlay_host.h"
#include "toolkit/util/navigator.h"
#include "toolkit/view/component/orderable_table/orderable_table.h"
#include "toolkit/view/miner_configure_screen.h"

using test_support::spinUntil;
using widget_test_support::click;
using widget_test_support::flushPostedEvents;
using widget_test_support::visibleChild;

namespace {

// Delivers posted events until the layouts have settled (a scroll bar that
// shows narrows its view, which lays the view out again, and so on).
void settleScrollLayouts() {
    for (int round = 0; round < 4; ++round) flushPostedEvents();
}

// Where the thumb is drawn: the longest band of the bar, along its length,
// that is darker than the middle between its lightest and darkest colours;
// its start and end as fractions of the bar's length.
struct DrawnThumb {
    double start = 0;
    double end = 0;
    // length is in pixels; start and end lie between 0 and 1.
    int length = 0;
};

// Samples one line of pixels through the middle of the bar, along its length, as grey values.
DrawnThumb drawnThumbOf(QScrollBar* bar) {
    const QImage image = bar->grab().toImage();
    const bool vertical = bar->orientation() == Qt::Vertical;
    const int length = vertical ? image.height() : image.width();
    std::vector<int> grey(static_cast<std::size_t>(length));
    for (int i = 0; i < length; ++i) {
        const QPoint at = vertical ? QPoint(image.width() / 2, i) : QPoint(i, image.height() / 2);
        grey[static_cast<std::size_t>(i)] = qGray(image.pixel(at));
    }
    const auto [lightest, darkest] = std::minmax_element(grey.begin(), grey.end());
    // The threshold is the mean of the minimum and maximum grey; for example, a groove of 240 and
    // a thumb of 100 give 170.
    const int middle = (*lightest + *darkest) / 2;
    int bestStart = 0;
    int bestLength = 0;
    // Walks runs of pixels below the threshold and keeps the longest; on a tie the earlier run
    // stays, because only a strictly longer run replaces it.
    for (int i = 0; i < length;) {
        if (grey[static_cast<std::size_t>(i)] >= middle) {
            ++i;
            continue;
        }
        int j = i;
        while (j < length && grey[static_cast<std::size_t>(j)] < middle) ++j;
        if (j - i > bestLength) {
            bestStart = i;
            bestLength = j - i;
        }
        i = j;
    }
    // For example, a 200-pixel bar with its dark run at pixels 0 to 39 gives start 0, end 0.2 and
    // length 40; a bar of one even colour has no pixel below the mean and gives length 0.
    return {double(bestStart) / length, double(bestStart + bestLength) / length, bestLength};
}

// The whole window in its own look over three simulated devices.
class ScrollBarsTest : public window_test::SimulatedWindowTest {
public:
    using SimulatedWindowTest::app;
    using SimulatedWindowTest::screen;
    using SimulatedWindowTest::window;

    ScrollBarsTest() : SimulatedWindowTest(Refresh{0.0, 0}) {}

    void SetUp() override {
        SimulatedWindowTest::SetUp();
        if (HasFatalFailure()) return;
        // Stops if the base setup failed; otherwise waits up to a minute for the three simulated
        // devices to be listed.
        ASSERT_TRUE(spinUntil([&] { return listed(3); }, std::chrono::seconds(60)));
    }

    // The layer of that object name over the window, if shown.
    QWidget* layer(const QString& name) const {
        for (QWidget* shown : OverlayHost::of(window.get())->layers()) {
            if (shown->objectName() == name && shown->isVisible()) return shown;
        }
        return nullptr;
    }

    QWidget* top() const { return app->navigator()->top(); }

    // The scroll bars of the window's scroll areas that can scroll now.
    std::vector<QScrollBar*> scrollingBars() const {
        std::vector<QScrollBar*> bars;
        for (auto* area : window->findChildren<QAbstractScrollArea*>()) {
            for (QScrollBar* bar : {area->verticalScrollBar(), area->horizontalScrollBar()}) {
                // A bar counts only when it is shown, has a range to scroll and has been laid out
                // with a nonzero height.
                if (bar->isVisible() && bar->maximum() > bar->minimum() && bar->height() > 0) bars.push_back(bar);
            }
        }
        return bars;
    }

    test_support::AppThemeScope theme;
};

TEST_F(ScrollBarsTest, EveryScrollAreaDrawsItsThumbAtTheStartWhenItsViewIsAtTheStart) {
    // At this size the screens named in mustScroll overflow; the other screens are checked only
    // for the bars they happen to show.
    window->resize(900, 460);
    settleScrollLayouts();
    struct Screen {
        const char* name;
        std::function<void(ScrollBarsTest&)> open;
    };
    // Makes an opener that pushes the settings page and selects the tab at the given index.
    auto settingsTab = [](int tab) {
        return [tab](ScrollBarsTest& t) {
            QWidget* page = t.app->mainScreenActions().settingsPage();
            t.app->navigator()->push(page);
            page->findChild<QTabWidget*>(QStringLiteral("settingsTabs"))->setCurrentIndex(tab);
        };
    };
    const std::vector<Screen> screens = {
        {"main window", [](ScrollBarsTest&) {}},
        {"application settings, Miners", settingsTab(0)},
        {"application settings, Notifications & Logging", settingsTab(1)},
        {"application settings, Advanced", settingsTab(2)},
        {"column overlay",
         [](ScrollBarsTest& t) {
             auto* table = t.screen->minersList()->findChild<OrderableTable*>(QStringLiteral("minersTable"));
             table->displayConfigurationDialog();
         }},
        {"export chooser",
         [](ScrollBarsTest& t) {
             // Opens the drawer, waits for its menu layer, then clicks the export entry.
             click(visibleChild<QWidget>(t.window.get(), QStringLiteral("drawerButton")));
             ASSERT_TRUE(spinUntil([&] { return t.layer(QStringLiteral("drawerMenu")) != nullptr; }));
             click(visibleChild<QWidget>(t.window.get(), QStringLiteral("drawerExport")));
         }},
        {"configure miners",
         [](ScrollBarsTest& t) {
             click(visibleChild<QWidget>(t.window.get(), QStringLiteral("configureMinersButton")));
             ASSERT_TRUE(spinUntil([&] { return t.top()->objectName() == QStringLiteral("minerConfigureScreen"); }));
         }},
        {"network ranges",
         [](ScrollBarsTest& t) {
             click(visibleChild<QWidget>(t.window.get(), QStringLiteral("networkRangesButton")));
             ASSERT_TRUE(spinUntil([&] { return t.top()->objectName() == QStringLiteral("networkRangesScreen"); }));
         }},
    };
    // The screens that scroll at this size.
    const std::vector<std::string> mustScroll = {"main window", "application settings, Miners", "column overlay",
                                                 "export chooser"};
    for (const Screen& s : screens) {
        SCOPED_TRACE(s.name);
        s.open(*this);
        settleScrollLayouts();
        const std::vector<QScrollBar*> bars = scrollingBars();
        // These screens must have at least one scrolling bar, so a layout that stops scrolling
        // fails instead of checking nothing.
        if (std::find(mustScroll.begin(), mustScroll.end(), s.name) != mustScroll.end()) {
            EXPECT_FALSE(bars.empty()) << "something scrolls";
        }
        for (QScrollBar* bar : bars) {
            // Names the bar's grandparent in any failure.
            SCOPED_TRACE(bar->parentWidget()->parentWidget()->objectName().toStdString());
            bar->setValue(bar->minimum());
            settleScrollLayouts();
            const DrawnThumb atStart = drawnThumbOf(bar);
            // At least 8 dark pixels means a thumb is drawn; a start below 0.1 means it sits
            // within the first tenth of the bar.
            EXPECT_GE(atStart.length, 8) << "a thumb is drawn";
            EXPECT_LT(atStart.start, 0.1) << "at the start of the bar while the view is at its start";
            bar->setValue(bar->maximum());
            settleScrollLayouts();
            const DrawnThumb atEnd = drawnThumbOf(bar);
            EXPECT_GT(atEnd.end, 0.9) << "at the end of the bar while the view is at its end";
            // The value is put back at the minimum before the next bar or screen is checked.
            bar->setValue(bar->minimum());
        }
        // Removes every overlay layer and pops to home, so the next screen opens from the main
        // window.
        for (QWidget* shown : OverlayHost::of(window.get())->layers()) OverlayHost::of(window.get())->remove(shown);
        app->navigator()->popToHome();
        flushPostedEvents();
    }
}

}  // namespace
