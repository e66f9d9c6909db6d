/*
 * Drives the whole application window from the keyboard and checks how overlays, dialogs, table
 * headers, lists, the firmware file box and the drawer's export entry respond to Tab, arrow keys,
 * Space, Enter and Escape. KeyboardControlsTest adds helpers to the keyboard fixture. They find
 * visible controls by object name, move the focus either by Tab or directly, and wait for a page,
 * the ranges field or the slid-in drawer. Each test chains these helpers to reach a state, then
 * asserts on the focused widget, the focus-colour pixels painted on screen, model roles and the
 * overlay layers. Table-driven tests run their cases one after another in the same window and call
 * popToHome after each, so the next case starts from the home page.
 */
#include <QAbstractItemView>
#include <QLabel>
#include <QListView>
#include <QTest>
#include <QWindow>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

#include "tests/support/scripted_file_dialogs.h"
#include "tests/toolkit/dialogs/dialog_test_support.h"
#include "tests/toolkit/keyboard/keyboard_window_fixture.h"
#include "toolkit/bloc/network_ranges_cubit.h"
#include "toolkit/screens/main/miners_list.h"
#include "toolkit/screens/network_ranges/network_ranges_screen.h"
#include "toolkit/util/navigator.h"
#include "toolkit/view/clone_settings/settings_to_clone_screen.h"
#include "toolkit/view/component/orderable_table/orderable_header_view.h"
#include "toolkit/view/component/orderable_table/orderable_table.h"
#include "toolkit/view/miner_configure_screen.h"
#include "toolkit/view/update_firmware/update_firmware_screen.h"

using namespace keyboard_test;
using widget_test_support::visibleChild;

namespace {

class KeyboardControlsTest : public KeyboardWindowTest {
public:
    using KeyboardWindowTest::key;
    using KeyboardWindowTest::screen;

    // The page on top of the navigator stack. waitForTop and the cases identify a page by this
    // widget's object name.
    QWidget* top() const { return app->navigator()->top(); }
    // Looks only among visible widgets under the window, so hidden controls with the same name on
    // other pages are not picked.
    QWidget* find(const QString& name) const { return visibleChild<QWidget>(window.get(), name); }

    // Presses Tab until the named control has the focus.
    bool tabTo(const QString& name) {
        // The focus is checked before each press, so this returns true at once when the control
        // already has it. It gives up after 60 presses and returns false, which callers wrap in
        // ASSERT_TRUE.
        for (int presses = 0; presses < 60; ++presses) {
            QWidget* focus = QApplication::focusWidget();
            if (focus != nullptr && focus->objectName() == name) return true;
            key(Qt::Key_Tab);
        }
        return false;
    }

    // Focuses a control and presses Space on it.
    void press(const QString& name) {
        QWidget* control = find(name);
        // A failed ASSERT here ends only this helper; the test keeps running with the failure
        // recorded.
        ASSERT_NE(control, nullptr) << name.toStdString();
        // Gives the focus as Tab would, so the Space that follows goes to this control through
        // key(), which targets the focus widget.
        control->setFocus(Qt::TabFocusReason);
        key(Qt::Key_Space);
    }

    QWidget* waitForTop(const QString& name) {
        // EXPECT rather than ASSERT, so on timeout this still returns whatever page is on top.
        // Callers such as openConfigurePage see a wrong page as a null qobject_cast.
        EXPECT_TRUE(spinUntil([&] { return top()->objectName() == name; })) << name.toStdString();
        return top();
    }

    void openRangesPage() {
        press(QStringLiteral("networkRangesButton"));
        waitForTop(QStringLiteral("networkRangesScreen"));
        // The range field takes the focus once the page is up.
        ASSERT_TRUE(spinUntil([] {
            // The ranges page moves the focus on its own after it appears, so the wait continues
            // past the page change until the field has the focus.
            return QApplication::focusWidget()->objectName() == QStringLiteral("rangeInput");
        }));
    }

    MinerConfigureScreen* openConfigurePage() {
        press(QStringLiteral("configureMinersButton"));
        // Null when the top page is not a MinerConfigureScreen; the calling test checks for this.
        return qobject_cast<MinerConfigureScreen*>(waitForTop(QStringLiteral("minerConfigureScreen")));
    }

    void waitForDrawer() {
        // Waits first for the layer to exist and then for its panel to reach x == 0. Only then are
        // keys sent into the drawer, such as the Space in the export case.
        ASSERT_TRUE(spinUntil([&] { return layer(QStringLiteral("drawerMenu")) != nullptr; }));
        QWidget* panel = layer(QStringLiteral("drawerMenu"))->findChild<QWidget*>(QStringLiteral("drawerPanel"));
        ASSERT_TRUE(spinUntil([panel] { return panel->x() == 0; })) << "slid in";
    }
};

// Escape closes every layer that a click beside it closes, and the focus
// goes back to the control that opened it.
TEST_F(KeyboardControlsTest, EscapeClosesEachOverlayAndTheFocusGoesBackWhereItWas) {
    // One overlay to try: its name for the trace, the object name of the layer or dialog, and how
    // to open it.
    struct Case {
        const char* name;
        const char* layer;
        // Opens the layer from the keyboard; gives the control that should have the focus afterwards.
        std::function<QString(KeyboardControlsTest&)> open;
    };
    // The export chooser shares the column overlay's name, because both show as
    // configurationOverlay.
    const std::vector<Case> cases = {
        {"drawer", "drawerMenu",
         [](KeyboardControlsTest& t) {
             t.press(QStringLiteral("drawerButton"));
             return QStringLiteral("drawerButton");
         }},
        {"column overlay", "configurationOverlay",
         [](KeyboardControlsTest& t) {
             auto* table = t.screen->minersList()->findChild<OrderableTable*>(QStringLiteral("minersTable"));
             table->setFocus(Qt::TabFocusReason);
             // Calls what the header's gear runs, so the overlay opens without a mouse click while
             // the table keeps the focus to return to.
             table->displayConfigurationDialog();  // the header's gear
             return QStringLiteral("minersTable");
         }},
        {"export chooser", "configurationOverlay",
         [](KeyboardControlsTest& t) {
             t.press(QStringLiteral("drawerButton"));
             t.waitForDrawer();
             // With the drawer open, Space goes to its focused entry. When the chooser closes, the
             // focus is expected on drawerButton, since the drawer has closed too.
             t.key(Qt::Key_Space);  // on "Export miners list"
             return QStringLiteral("drawerButton");
         }},
        {"range panel", "editNetworkRange",
         [](KeyboardControlsTest& t) {
             t.openRangesPage();
             auto* table = qobject_cast<QAbstractItemView*>(t.find(QStringLiteral("networkRangesTable")));
             table->setFocus(Qt::TabFocusReason);
             // Column 2 holds the edit icon; Return on that cell opens the range's panel.
             table->setCurrentIndex(table->model()->index(0, 2));  // the edit icon
             t.key(Qt::Key_Return);
             return QStringLiteral("networkRangesTable");
         }},
        {"delete question", "yesNoDialog",
         [](KeyboardControlsTest& t) {
             t.openRangesPage();
             t.press(QStringLiteral("deleteSelectedRanges"));
             return QStringLiteral("deleteSelectedRanges");
         }},
    };
    // Cases share the window. Each one opens from whatever state popToHome left behind.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString focusAfter = c.open(*this);
        const QString name = QLatin1String(c.layer);
        // A layer over the window, or a dialog of its own.
        auto shownOne = [&]() -> QWidget* {
            if (QWidget* shown = layer(name)) return shown;
            return dialog_test::shownDialog(name);
        };
        ASSERT_TRUE(spinUntil([&] { return shownOne() != nullptr; }));
        QWidget* shown = shownOne();
        // Offscreen, nothing activates a new dialog window, so the test does it; otherwise its
        // controls could not take the keyboard focus.
        if (shown->isWindow()) QApplication::setActiveWindow(shown);  // as a window manager does
        // Escape is sent to the focus widget, so the focus must be inside the overlay before the
        // key, or it would reach the page below.
        ASSERT_TRUE(spinUntil([&] { return shown->isAncestorOf(QApplication::focusWidget()); }))
            << "it takes the focus";
        key(Qt::Key_Escape);
        EXPECT_TRUE(spinUntil([&] { return shownOne() == nullptr; })) << "Escape closes it";
        // Once the window is active again (at once after a layer; after a dialog, when the platform says so).
        EXPECT_TRUE(spinUntil([&] {
            // The focus can be null for a moment while a dialog window closes, so it is checked
            // before its name is read.
            return QApplication::focusWidget() != nullptr && QApplication::focusWidget()->objectName() == focusAfter;
        })) << (QApplication::focusWidget() != nullptr ? QApplication::focusWidget()->objectName().toStdString() : "none");
        // Resets the navigator so that cases which open the ranges page start from home.
        app->navigator()->popToHome();
    }
}

// On both pages with a table, Tab reaches the header right before the body;
// there Right moves the frame to the second column, Enter and Space sort by
// it (the owner sorts), Right again frames its gear and Enter opens the
// column chooser, which Escape closes with the focus back on that gear.
TEST_F(KeyboardControlsTest, TheTableHeadersSortAndOpenTheColumnChooserFromTheKeyboard) {
    struct Case {
        const char* name;
        const char* table;
        std::function<void(KeyboardControlsTest&)> open;
    };
    const std::vector<Case> cases = {
        {"miners table", "minersTable", [](KeyboardControlsTest& t) { t.top()->setFocus(); }},
        {"ranges table", "networkRangesTable", [](KeyboardControlsTest& t) { t.openRangesPage(); }},
    };
    using State = OrderableTableModelBase::SortState;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.open(*this);
        // Reaching the header by Tab, not by setFocus, also checks that it is on the Tab path.
        ASSERT_TRUE(tabTo(QStringLiteral("orderableHeader")));
        auto* header = qobject_cast<OrderableHeaderView*>(QApplication::focusWidget());
        ASSERT_NE(header, nullptr);
        auto* table = qobject_cast<OrderableTable*>(header->parentWidget());
        ASSERT_NE(table, nullptr);
        EXPECT_EQ(table->objectName(), QLatin1String(c.table));
        // ringAround counts focus-colour pixels within 3 pixels of the header's outline.
        EXPECT_TRUE(ringAround(header)) << "the header is plainly marked";
        const QRect first = header->focusRect();
        // At least the section's width of focus pixels means at least one full row of frame across
        // the section's rectangle.
        EXPECT_GE(focusPixels(header->viewport(), first), first.width()) << "its first section is framed";

        // The test requires these two presses to leave section 1 framed; it asserts this before
        // sorting.
        key(Qt::Key_Right);
        key(Qt::Key_Right);
        ASSERT_EQ(header->focusedSection(), 1);
        // Reads the sort state that the model reports for column 1 through the header-data sort
        // role, after the owner has applied the sort.
        auto state = [&] {
            return static_cast<State>(
                table->model()->headerData(1, Qt::Horizontal, OrderableTableModelBase::SortStateRole).toInt());
        };
        const State before = state();
        // Enter must reverse an ascending column to descending; from descending or none it must
        // give ascending. For example, none becomes ascending.
        const State flipped = before == State::ascending ? State::descending : State::ascending;
        key(Qt::Key_Return);
        EXPECT_TRUE(spinUntil([&] { return state() == flipped; })) << "Enter sorts by the framed column";
        key(Qt::Key_Space);
        // Space must sort again without clearing the sort: the state must differ from the one
        // after Enter and must not be none.
        EXPECT_TRUE(spinUntil([&] { return state() != flipped && state() != State::none; })) << "Space again";

        key(Qt::Key_Right);
        // One more Right moves the frame from section 1 onto the gear.
        ASSERT_TRUE(header->focusOnGear());
        const QRect gear = header->focusRect();
        EXPECT_GE(focusPixels(header->viewport(), gear), gear.width()) << "the gear is framed";
        key(Qt::Key_Return);
        ASSERT_TRUE(spinUntil([&] { return layer(QStringLiteral("configurationOverlay")) != nullptr; }));
        EXPECT_TRUE(layer(QStringLiteral("configurationOverlay"))->isAncestorOf(QApplication::focusWidget()));
        key(Qt::Key_Escape);
        EXPECT_TRUE(spinUntil([&] { return layer(QStringLiteral("configurationOverlay")) == nullptr; }));
        // After Escape the header must get back the focus, the framed section and the gear focus,
        // so a second Enter would reopen the chooser.
        EXPECT_EQ(QApplication::focusWidget(), header) << "the focus is back on the header";
        EXPECT_EQ(header->focusedSection(), 1);
        EXPECT_TRUE(header->focusOnGear());

        // The body follows the header in Tab order.
        key(Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), table) << "the body comes next";
        app->navigator()->popToHome();
    }
}

// On the ranges table, Space toggles the Usage tick of the current row, and Enter on the edit icon
// opens that range's panel.
TEST_F(KeyboardControlsTest, TheRangesTableTicksARangeAndOpensItsPanelFromTheKeyboard) {
    openRangesPage();
    ASSERT_TRUE(tabTo(QStringLiteral("networkRangesTable")));
    auto* table = qobject_cast<OrderableTable*>(QApplication::focusWidget());
    ASSERT_NE(table, nullptr);
    // Row 0, column 0 is the first range's Usage checkbox cell.
    const QModelIndex usage = table->model()->index(0, 0);
    EXPECT_EQ(table->currentIndex(), usage) << "the first cell is the current one";
    // Cells are wider than tall, so one frame's height of focus pixels is the lower bound here.
    EXPECT_GE(focusPixels(table->viewport(), table->visualRect(usage)), table->visualRect(usage).height())
        << "the current cell is framed";

    const auto ticked = [&] { return usage.data(Qt::CheckStateRole).value<Qt::CheckState>(); };
    const Qt::CheckState before = ticked();
    // Two Spaces must return the tick to where it started, whatever that was.
    key(Qt::Key_Space);
    EXPECT_TRUE(spinUntil([&] { return ticked() != before; })) << "Space ticks the Usage box";
    key(Qt::Key_Space);
    EXPECT_TRUE(spinUntil([&] { return ticked() == before; }));

    // Two Rights from column 0 reach column 2, the edit icon.
    key(Qt::Key_Right);
    key(Qt::Key_Right);
    EXPECT_EQ(table->currentIndex().column(), 2);
    key(Qt::Key_Return);
    ASSERT_TRUE(spinUntil([&] { return layer(QStringLiteral("editNetworkRange")) != nullptr; }))
        << "Enter on the edit icon opens the range's panel";
    auto* title =
        layer(QStringLiteral("editNetworkRange"))->findChild<QLabel*>(QStringLiteral("editNetworkRangeTitle"));
    // The panel's title must name the first range in the cubit's state, which the test takes as
    // table row 0.
    EXPECT_EQ(title->text(), QStringLiteral("Edit ") + holders->networkRanges()->state().ranges.front()->query());
}

// In the configure list, arrow keys move the current row, Space toggles its selection, and Enter
// runs the clone button of a clonable row.
TEST_F(KeyboardControlsTest, DownDownSpaceUnticksTheRowThatIsMarkedAndEnterClonesFromIt) {
    MinerConfigureScreen* page = openConfigurePage();
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(tabTo(QStringLiteral("minerList")));
    QListView* list = page->minerList();
    EXPECT_EQ(list->currentIndex().row(), 0) << "the first row is the current one";
    key(Qt::Key_Down);
    key(Qt::Key_Down);
    // Two Downs from row 0 must make row 2 current.
    ASSERT_EQ(list->currentIndex().row(), 2);
    // Rows 0 to 2 are checked: only the current one may have a frame of at least its width in
    // focus pixels.
    for (int row = 0; row < 3; ++row) {
        SCOPED_TRACE(row);
        const QRect rect = list->visualRect(page->model()->index(row));
        const bool marked = focusPixels(list->viewport(), rect) >= rect.width();
        EXPECT_EQ(marked, row == 2) << "only the current row is framed";
    }

    // Space must untick only the current row; rows 0 and 1 must remain selected.
    key(Qt::Key_Space);
    const auto& rows = page->model()->rows();
    EXPECT_TRUE(spinUntil([&] { return !page->selection().state().isSelected(*rows[2]); }));
    EXPECT_TRUE(page->selection().state().isSelected(*rows[0]));
    EXPECT_TRUE(page->selection().state().isSelected(*rows[1]));

    // toClonableRow refreshes, waits for a clonable row and moves the current row there with arrow
    // keys. It returns -1 if this fails.
    ASSERT_GE(toClonableRow(page), 0);
    key(Qt::Key_Return);
    auto* clone = qobject_cast<SettingsToCloneScreen*>(waitForTop(QStringLiteral("settingsToCloneScreen")));
    EXPECT_NE(clone, nullptr) << "Enter runs the row's clone button";
}

TEST_F(KeyboardControlsTest, SpaceOnTheFirmwareFileBoxOpensThePicker) {
    // ScriptedFileDialogs records each picker request in calls, so the test counts requests
    // instead of handling a real dialog.
    auto dialogs = std::make_shared<ScriptedFileDialogs>();
    std::vector<std::shared_ptr<Miner>> miners = holders->miners()->state().miners;
    app->navigator()->push(new UpdateFirmwareScreen(miners, dialogs));
    ASSERT_TRUE(tabTo(QStringLiteral("updateFileBox")));
    EXPECT_TRUE(ringAround(QApplication::focusWidget()));
    key(Qt::Key_Space);
    // The first Space must ask for exactly one file of kind openFile.
    ASSERT_TRUE(spinUntil([&] { return dialogs->calls.size() == 1; }));
    EXPECT_EQ(dialogs->calls[0].kind, QStringLiteral("openFile"));
    // Enter on the same box must make a second request.
    key(Qt::Key_Return);
    EXPECT_TRUE(spinUntil([&] { return dialogs->calls.size() == 2; })) << "Enter opens it too";
}

// Double-clicking the drawer's export entry must leave exactly one chooser open and the drawer
// closed.
TEST_F(KeyboardControlsTest, ADoubleClickOnExportMinersListOpensTheChooserOnce) {
    press(QStringLiteral("drawerButton"));
    waitForDrawer();
    QWidget* entry = find(QStringLiteral("drawerExport"));
    // The entry's centre in window coordinates, because the click is sent to the window handle.
    const QPoint at = entry->mapTo(window.get(), entry->rect().center());
    QTest::mouseDClick(window->windowHandle(), Qt::LeftButton, Qt::NoModifier, at);
    // Delivers events posted by both clicks before anything is checked, so a second chooser opened
    // late would be counted.
    widget_test_support::flushPostedEvents();
    ASSERT_NE(layer(QStringLiteral("configurationOverlay")), nullptr) << "the chooser stays open";
    EXPECT_EQ(layer(QStringLiteral("drawerMenu")), nullptr);
    // Counts by name over all layers, because layer() returns only the first visible match and
    // could not see a duplicate.
    const auto layers = OverlayHost::of(window.get())->layers();
    EXPECT_EQ(std::count_if(layers.begin(), layers.end(),
                            [](QWidget* l) { return l->objectName() == QStringLiteral("configurationOverlay"); }),
              1)
        << "one chooser";
}

}  // namespace
