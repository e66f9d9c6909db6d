/*
 * Tests the orderable table widget together with its model, header view and column configuration
 * overlay, driven by real mouse and key events in a shown window. The fixture attaches an overlay
 * host to a window, builds the model over an Owner, wires the model's comparator requests to the
 * Owner's re-sort, and has the table report every column list to the Owner. Header tests click or
 * hover sections, and the keyboard subclass first moves focus into the header. The overlay fit
 * tests show an overlay over a 26-entry subject with no table, and the last test checks the list
 * move rule on its own.
 */
#include <QAbstractItemModelTester>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "tests/support/widget_test_support.h"
#include "toolkit/util/overlay_host.h"
#include "toolkit/view/component/orderable_table/item_list_configuration_overlay.h"
#include "toolkit/view/component/orderable_table/orderable_header_view.h"
#include "toolkit/view/component/orderable_table/orderable_table.h"
#include "toolkit/view/component/orderable_table/orderable_table_model.h"

using namespace widget_test_support;
using test_support::spinUntil;

namespace {

// Each field is sorted by its own comparator pair, and the Plain column has none, so its header
// cannot sort.
struct Row {
    int number;
    QString text;
    int extra;
};
using RowPtr = std::shared_ptr<Row>;
using Cmp = bool (*)(const Row&, const Row&);
using Model = OrderableTableModel<RowPtr, Cmp>;

// Descriptions pass the ascending comparator before the descending one, and repeated clicks are
// expected to yield them in that order.
bool numberAsc(const Row& a, const Row& b) { return a.number < b.number; }
bool numberDesc(const Row& a, const Row& b) { return a.number > b.number; }
bool textAsc(const Row& a, const Row& b) { return a.text < b.text; }
bool textDesc(const Row& a, const Row& b) { return a.text > b.text; }
bool extraAsc(const Row& a, const Row& b) { return a.extra < b.extra; }
bool extraDesc(const Row& a, const Row& b) { return a.extra > b.extra; }
// This comparator belongs to no column, so handing it to the model has to leave every header
// without an arrow.
bool foreign(const Row& a, const Row& b) { return a.number + a.extra < b.number + b.extra; }

// The last string of each description is what headerData returns for that column, so N, T, E and P
// show which description sits at a visible position.
std::vector<Model::Description> descriptions() {
    // The returned cell function answers only Qt::DisplayRole, and every other role gets an empty
    // QVariant.
    auto text = [](auto get) {
        return [get](const RowPtr& row, int role) -> QVariant {
            return role == Qt::DisplayRole ? QVariant(get(*row)) : QVariant();
        };
    };
    // Plain passes nullptr for both comparators, and the tests expect clicks and Space on it to be
    // ignored.
    return {
        Model::Description(QStringLiteral("Number"), text([](const Row& r) { return QString::number(r.number); }),
                           &numberAsc, &numberDesc, QStringLiteral("N")),
        Model::Description(QStringLiteral("Text"), text([](const Row& r) { return r.text; }), &textAsc, &textDesc,
                           QStringLiteral("T")),
        Model::Description(QStringLiteral("Extra"), text([](const Row& r) { return QString::number(r.extra); }),
                           &extraAsc, &extraDesc, QStringLiteral("E")),
        Model::Description(QStringLiteral("Plain"), text([](const Row&) { return QStringLiteral("-"); }), nullptr,
                           nullptr, QStringLiteral("P")),
    };
}

// An owner that sorts on every comparator it receives and keeps every column list.
struct Owner {
    // The rows start out of order on every field (numbers 2,1,3, texts b,c,a, extras 30,10,20), so
    // any sort visibly reorders them.
    std::vector<RowPtr> rows{std::make_shared<Row>(Row{2, "b", 30}), std::make_shared<Row>(Row{1, "c", 10}),
                             std::make_shared<Row>(Row{3, "a", 20})};
    std::vector<Cmp> comparators;
    std::vector<ItemConfigurations> columnLists;
    Model* model = nullptr;

    // The comparator is recorded first, then the rows are sorted and handed back with it, so the
    // model learns which column now carries the arrow.
    void sortWith(Cmp cmp) {
        comparators.push_back(cmp);
        std::sort(rows.begin(), rows.end(), [cmp](const RowPtr& a, const RowPtr& b) { return cmp(*a, *b); });
        model->setItems(rows, cmp);
    }
};

// This reduces a list to (index, visible) pairs so whole lists compare with one EXPECT_EQ.
std::vector<std::pair<int, bool>> pairs(const ItemConfigurations& list) {
    std::vector<std::pair<int, bool>> out;
    for (const auto& item : list) out.emplace_back(item.configurationIndex, item.isVisible);
    return out;
}

class OrderableTableTest : public ::testing::Test {
protected:
    // The overlay host is attached before the table exists so the gear can open an overlay. The
    // tester wraps the model only after its first list. A nullopt columns argument lets the table
    // choose the default list.
    void build(std::optional<ItemConfigurations> columns = std::nullopt,
               std::vector<Model::Description> described = descriptions()) {
        window = std::make_unique<QWidget>();
        OverlayHost::attach(window.get());
        owner.model = new Model(std::move(described));
        // A header click therefore comes back as setItems with the chosen comparator, as a real
        // owner's answer would.
        owner.model->onComparatorChanged = [this](Cmp cmp) { owner.sortWith(cmp); };
        owner.model->setItems(owner.rows, &numberAsc);
        tester = std::make_unique<QAbstractItemModelTester>(owner.model,
                                                             QAbstractItemModelTester::FailureReportingMode::Fatal);
        table = new OrderableTable(owner.model, std::move(columns),
                                   [this](const ItemConfigurations& l) { owner.columnLists.push_back(l); },
                                   window.get());
        table->setGeometry(0, 0, 800, 400);
        ASSERT_TRUE(showWindow(window.get(), QSize(900, 500)));
    }

    // Moves the pointer onto a header section, from the table's body: a move to
    // where the pointer already is (a window of the test before) would be dropped.
    void hover(int column) {
        QTest::mouseMove(table->viewport(), table->viewport()->rect().center());
        QTest::mouseMove(table->header()->viewport(), sectionCenter(table->header(), column));
    }

    void clickHeader(int column) {
        click(table->header()->viewport(), sectionCenter(table->header(), column));
    }

    // Hovers a header section until its gear is revealed, then clicks the gear.
    ItemListConfigurationOverlay* openOverlay(int column = 0) {
        auto* header = table->header();
        hover(column);
        // The gear fades in; clicking before the reveal reaches 1.0 could miss it. A nullptr
        // return lets callers fail with ASSERT_NE.
        if (!spinUntil([&] { return header->gearReveal(column) >= 1.0; })) return nullptr;
        click(header->viewport(), header->gearRect(column).center());
        // The overlay is found by its object name among the window's visible descendants.
        return visibleChild<ItemListConfigurationOverlay>(window.get(), QStringLiteral("configurationOverlay"));
    }

    Owner owner;
    std::unique_ptr<QWidget> window;
    std::unique_ptr<QAbstractItemModelTester> tester;
    OrderableTable* table = nullptr;
};

TEST_F(OrderableTableTest, HeaderClicksCycleTheComparatorsAndOtherColumnsStartAscending) {
    build();
    // Making the list unsorted first means the first click on column 0 starts from no arrow and
    // asks for numberAsc.
    owner.model->setItems(owner.rows, nullptr);  // unsorted
    clickHeader(0);
    clickHeader(0);
    clickHeader(0);
    clickHeader(1);
    // After clicks on 0, 0, 0 and 1 the owner has seen asc, desc, asc, and then textAsc. Column 1
    // starts ascending even though column 0 was sorted.
    clickHeader(3);  // no comparators: ignored
    EXPECT_EQ(owner.comparators, (std::vector<Cmp>{&numberAsc, &numberDesc, &numberAsc, &textAsc}));
    EXPECT_EQ(owner.model->headerData(1, Qt::Horizontal, OrderableTableModelBase::SortStateRole).toInt(),
              static_cast<int>(OrderableTableModelBase::SortState::ascending));
    // After textAsc, the row holding text "a" is first.
    EXPECT_EQ(owner.model->data(owner.model->index(0, 1)).toString(), QStringLiteral("a"));

    // A comparator outside every description clears every arrow, as the loop checks with
    // SortStateRole.
    owner.model->setItems(owner.rows, &foreign);
    for (int column = 0; column < owner.model->columnCount(); ++column) {
        SCOPED_TRACE(column);
        EXPECT_EQ(owner.model->headerData(column, Qt::Horizontal, OrderableTableModelBase::SortStateRole).toInt(),
                  static_cast<int>(OrderableTableModelBase::SortState::none));
    }
}

// Without onComparatorChanged a click asks nothing, and SortableRole reports false.
TEST_F(OrderableTableTest, WithoutAComparatorReceiverNoHeaderSorts) {
    build();
    owner.model->onComparatorChanged = nullptr;
    clickHeader(0);
    EXPECT_TRUE(owner.comparators.empty());
    EXPECT_FALSE(owner.model->headerData(0, Qt::Horizontal, OrderableTableModelBase::SortableRole).toBool());
}

// With no stored list the table reports the defaults exactly once: every column visible, in
// description order.
TEST_F(OrderableTableTest, ATableWithoutColumnSettingsReportsTheDefaultListOnceWhenShown) {
    build();
    ASSERT_EQ(owner.columnLists.size(), 1u);
    EXPECT_EQ(pairs(owner.columnLists[0]),
              (std::vector<std::pair<int, bool>>{{0, true}, {1, true}, {2, true}, {3, true}}));
    EXPECT_EQ(owner.model->columnCount(), 4);
}

// The stored list repeats index 2 and names a nonexistent 7. The model keeps the first entry for
// 2, drops 7, and appends the missing 1 and 3 visibly in index order, so the first header is E.
TEST_F(OrderableTableTest, AStoredListWithARepeatedIndexShowsEachColumnOnce) {
    build(ItemConfigurations{ItemConfigurationList::entry(2, true), ItemConfigurationList::entry(2, false),
                             ItemConfigurationList::entry(7, true), ItemConfigurationList::entry(0, true)});
    EXPECT_EQ(pairs(owner.model->columnSettings()),
              (std::vector<std::pair<int, bool>>{{2, true}, {0, true}, {1, true}, {3, true}}));
    EXPECT_EQ(owner.model->columnCount(), 4);
    EXPECT_EQ(owner.model->headerData(0, Qt::Horizontal).toString(), QStringLiteral("E"));
}

TEST_F(OrderableTableTest, TheOverlayHidesReordersResetsAndClosesOnTheBackdrop) {
    build();
    // The overlay is opened from column 1's gear, and its title comes from the table.
    auto* overlay = openOverlay(1);
    ASSERT_NE(overlay, nullptr);
    EXPECT_EQ(overlay->findChild<QLabel*>(QStringLiteral("configurationTitle"))->text(),
              QStringLiteral("Toggle visibility or drag header name"));

    // Unticking hides the column at once; the list keeps the entry's position.
    overlay->findChild<QCheckBox*>(QStringLiteral("configurationVisible1"))->click();
    // Hiding index 1 leaves three columns, and E slides into position 1, while the reported list
    // still holds the hidden entry in its place.
    EXPECT_EQ(owner.model->columnCount(), 3);
    EXPECT_EQ(owner.model->headerData(1, Qt::Horizontal).toString(), QStringLiteral("E"));
    EXPECT_EQ(pairs(owner.columnLists.back()),
              (std::vector<std::pair<int, bool>>{{0, true}, {1, false}, {2, true}, {3, true}}));

    // Drag the first row's handle onto the third row: it lands second.
    auto drag = [&](int from, int to) {
        // spinUntil with a never-true predicate just runs the event loop for 20 ms so earlier
        // animations settle.
        spinUntil([] { return false; }, std::chrono::milliseconds(20));
        auto* handle = visibleChild<QWidget>(overlay, QStringLiteral("configurationHandle%1").arg(from));
        auto* target = visibleChild<QWidget>(overlay, QStringLiteral("configurationRow%1").arg(to));
        ASSERT_NE(handle, nullptr);
        ASSERT_NE(target, nullptr);
        const QPoint start = handle->rect().center();
        // Rows move while the gap opens: follow the target until it holds still.
        auto targetPoint = [&] { return handle->mapFromGlobal(target->mapToGlobal(target->rect().center())); };
        QTest::mousePress(handle, Qt::LeftButton, Qt::NoModifier, start);
        QPoint end = targetPoint();
        // Each of the four moves aims at the target's current center, and the release uses the
        // last point so the drop lands on the moved row.
        for (int step = 0; step < 4; ++step) {
            QTest::mouseMove(handle, end);
            end = targetPoint();
        }
        QTest::mouseRelease(handle, Qt::LeftButton, Qt::NoModifier, end);
        spinUntil([] { return false; }, std::chrono::milliseconds(20));
    };
    // Dropping entry 0 onto row 2 places it before that row, giving 1,0,2,3, the same as
    // ItemConfigurationList::moved(list, 0, 2).
    drag(0, 2);
    EXPECT_EQ(pairs(owner.columnLists.back()),
              (std::vector<std::pair<int, bool>>{{1, false}, {0, true}, {2, true}, {3, true}}));
    const auto listsBefore = owner.columnLists.size();
    // A drop onto the row just below or onto itself leaves the order. The check allows at most one
    // more list report for both drags together.
    drag(1, 2);  // onto the row right below: unchanged
    drag(2, 2);  // onto itself: refused
    EXPECT_EQ(pairs(overlay->shown()),
              (std::vector<std::pair<int, bool>>{{1, false}, {0, true}, {2, true}, {3, true}}));
    EXPECT_LE(owner.columnLists.size(), listsBefore + 1);
    // Index 3 ends first, so Plain's short text P heads the table.
    drag(3, 0);  // the last row dragged upward
    EXPECT_EQ(pairs(owner.columnLists.back()),
              (std::vector<std::pair<int, bool>>{{3, true}, {1, false}, {0, true}, {2, true}}));
    EXPECT_EQ(owner.model->headerData(0, Qt::Horizontal).toString(), QStringLiteral("P"));

    // Reset reports the default list, and all four columns come back.
    overlay->findChild<QPushButton*>(QStringLiteral("configurationReset"))->click();
    EXPECT_EQ(pairs(owner.columnLists.back()),
              (std::vector<std::pair<int, bool>>{{0, true}, {1, true}, {2, true}, {3, true}}));
    EXPECT_EQ(owner.model->columnCount(), 4);

    // A click beside the card closes the overlay and reaches no header.
    const auto comparatorsBefore = owner.comparators.size();
    // The click lands at x=5 of the overlay at the height of header section 0, so it would sort
    // column 0 if the backdrop passed it through.
    const QPoint overHeader = overlay->mapFromGlobal(
        table->header()->viewport()->mapToGlobal(sectionCenter(table->header(), 0)));
    click(overlay, QPoint(5, overHeader.y()));
    // Closing is not immediate, so the test waits until the host no longer holds the overlay.
    EXPECT_TRUE(spinUntil([&] { return !OverlayHost::of(window.get())->contains(overlay); }));
    EXPECT_EQ(owner.comparators.size(), comparatorsBefore);
}

// In a column as narrow as its header text, the revealed gear keeps clear of
// the text, sorted (gear 20 units further in) or not.
TEST_F(OrderableTableTest, TheRevealedGearLeavesTheHeaderTextFree) {
    build();
    owner.model->setItems(owner.rows, &numberAsc);
    auto* header = table->header();
    // The label is measured in a DemiBold copy of the header font plus kPadding. The gear must
    // start right of it and lie whole inside the section, for sorted column 0 and unsorted column
    // 1.
    QFont bold = header->font();
    bold.setWeight(QFont::DemiBold);
    const QFontMetrics metrics(bold);
    for (int column : {0, 1}) {
        SCOPED_TRACE(column);
        QTest::mouseMove(header->viewport(), sectionCenter(header, column));
        ASSERT_TRUE(spinUntil([&] { return header->gearReveal(column) >= 1.0; }));
        const int left = header->sectionViewportPosition(column);
        const QRect section(left, 0, header->sectionSize(column), header->height());
        const int textEnd = left + OrderableHeaderView::kPadding +
                            metrics.horizontalAdvance(owner.model->headerData(column, Qt::Horizontal).toString());
        const QRect gear = header->gearRect(column);
        EXPECT_EQ(gear.width(), OrderableHeaderView::kGearSize) << "the gear is whole";
        EXPECT_TRUE(section.contains(gear));
        EXPECT_GT(gear.left(), textEnd);
    }
}

// A sortable column whose header has no text and whose cells are narrow
// (an icon column): sorting it moves no header, and once sorted, with its
// gear revealed, a click in its middle still sorts.
TEST_F(OrderableTableTest, ASortedNarrowHeaderMovesNothingAndKeepsRoomForAClickThatSorts) {
    auto described = descriptions();
    // Resetting headerBuilder on column 0 gives the text-less header the test describes.
    described[0].headerBuilder.reset();
    build(std::nullopt, std::move(described));
    auto* header = table->header();
    auto sizes = [&] {
        // Posted events are flushed first so pending section resizes have been applied before
        // widths are read.
        flushPostedEvents();
        std::vector<int> out;
        for (int column = 0; column < owner.model->columnCount(); ++column) out.push_back(header->sectionSize(column));
        return out;
    };
    owner.model->setItems(owner.rows, nullptr);  // unsorted
    const auto unsorted = sizes();
    // Going from unsorted to numberAsc must leave every section width unchanged.
    owner.model->setItems(owner.rows, &numberAsc);
    EXPECT_EQ(sizes(), unsorted) << "a sort alone changes no width";

    hover(0);
    ASSERT_TRUE(spinUntil([&] { return header->gearReveal(0) >= 1.0; }));
    const int left = header->sectionViewportPosition(0);
    // The gap of at least kSortClickRoom between the section's left edge and the gear keeps a
    // clickable area, and the click at the section center must sort rather than open the overlay.
    EXPECT_GE(header->gearRect(0).left() - left, OrderableHeaderView::kSortClickRoom);
    clickHeader(0);
    // numberDesc is expected because the model already showed numberAsc. The earlier setItems
    // calls bypassed sortWith, so this is the first comparator recorded.
    EXPECT_EQ(owner.comparators, (std::vector<Cmp>{&numberDesc}));
    EXPECT_EQ(visibleChild<ItemListConfigurationOverlay>(window.get(), QStringLiteral("configurationOverlay")),
              nullptr);
}

TEST_F(OrderableTableTest, AnOverlayOutlivingItsTableKeepsEditingWithoutFailing) {
    build();
    auto* overlay = openOverlay(0);
    ASSERT_NE(overlay, nullptr);
    // The settings stream is taken before the table goes so its closed state can be checked
    // afterward.
    auto subject = table->settingsStreamController();
    delete table;
    table = nullptr;
    // The model tester is dropped along with the table before the overlay is used alone.
    tester.reset();
    EXPECT_TRUE(subject->isClosed());
    // Each edit changes only the overlay's own shown() list. Close must still remove every layer
    // from the host.
    overlay->findChild<QCheckBox*>(QStringLiteral("configurationVisible0"))->click();
    EXPECT_FALSE(overlay->shown()[0].isVisible);
    overlay->findChild<QPushButton*>(QStringLiteral("configurationReset"))->click();
    EXPECT_EQ(overlay->shown().size(), 4u);
    overlay->findChild<QPushButton*>(QStringLiteral("configurationClose"))->click();
    EXPECT_TRUE(spinUntil([&] { return OverlayHost::of(window.get())->layers().empty(); }));
}

// The header from the keyboard: where its frame is, and the keys sent to it.
class OrderableHeaderKeysTest : public OrderableTableTest {
protected:
    void focusHeader() {
        // The window is made active so keyboard focus can settle on the header, and the wait
        // covers asynchronous activation.
        QApplication::setActiveWindow(window.get());
        table->header()->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(spinUntil([&] { return table->header()->hasFocus(); }));
    }
    void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        // Keys go to whichever widget holds focus, so one helper drives the header and, later, the
        // overlay.
        QTest::keyClick(QApplication::focusWidget(), static_cast<Qt::Key>(key), modifiers);
    }
    // The framed place: the section and whether it is its gear.
    std::pair<int, bool> place() const { return {table->header()->focusedSection(), table->header()->focusOnGear()}; }
    std::vector<int> sizes() const {
        flushPostedEvents();
        std::vector<int> out;
        for (int column = 0; column < owner.model->columnCount(); ++column) {
            out.push_back(table->header()->sectionSize(column));
        }
        return out;
    }
    ItemListConfigurationOverlay* shownOverlay() const {
        return visibleChild<ItemListConfigurationOverlay>(window.get(), QStringLiteral("configurationOverlay"));
    }
};

// Left and Right step over each section and then its gear, clamped at the
// ends; Space and Enter sort as clicks do (a column without comparators
// ignores them), and on a gear they open the overlay. Keys that the body
// acts on move nothing there, and no width changes.
TEST_F(OrderableHeaderKeysTest, TheKeysWalkSectionsAndGearsSortAndOpenTheOverlay) {
    build();
    // Starting unsorted records widths that every later step must keep.
    owner.model->setItems(owner.rows, nullptr);  // unsorted
    const auto widths = sizes();
    QApplication::setActiveWindow(window.get());
    table->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(spinUntil([&] { return table->hasFocus(); }));
    // A mouse click sorts column 1 but must leave focus in the body. The comparators and the sort
    // are then cleared so key sorts start fresh from ascending.
    clickHeader(1);
    EXPECT_TRUE(table->hasFocus()) << "a click takes no focus to the header";
    owner.comparators.clear();
    owner.model->setItems(owner.rows, nullptr);

    focusHeader();
    using Place = std::pair<int, bool>;
    // Focus enters at section 0 on its label, not its gear.
    EXPECT_EQ(place(), Place(0, false));
    press(Qt::Key_Left);
    EXPECT_EQ(place(), Place(0, false)) << "the first place is the first";
    press(Qt::Key_Right);
    EXPECT_EQ(place(), Place(0, true));
    press(Qt::Key_Right);
    EXPECT_EQ(place(), Place(1, false));
    // Return, Space and keypad Enter each act like a click, giving textAsc, textDesc, textAsc.
    press(Qt::Key_Return);
    press(Qt::Key_Space);
    press(Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(owner.comparators, (std::vector<Cmp>{&textAsc, &textDesc, &textAsc}));
    EXPECT_EQ(place(), Place(1, false)) << "the frame stays on its column across sorts";
    const QModelIndex current = table->currentIndex();
    // Down, PageDown and A would move the body's current cell if they reached it.
    for (int key : {Qt::Key_Down, Qt::Key_PageDown, Qt::Key_A}) press(key);
    EXPECT_EQ(table->currentIndex(), current) << "the body's current cell stays";

    // End jumps to the gear of the last section, and Right there stays put.
    press(Qt::Key_End);
    EXPECT_EQ(place(), Place(3, true));
    press(Qt::Key_Right);
    EXPECT_EQ(place(), Place(3, true)) << "the last place is the last";
    press(Qt::Key_Left);
    EXPECT_EQ(place(), Place(3, false));
    press(Qt::Key_Space);  // "Plain" has no comparators
    EXPECT_EQ(owner.comparators.size(), 3u);
    EXPECT_EQ(shownOverlay(), nullptr);
    EXPECT_EQ(sizes(), widths) << "neither the focus nor a sort changes a width";

    press(Qt::Key_Home);
    EXPECT_EQ(place(), Place(0, false));
    press(Qt::Key_Right);
    // Moving the frame onto a gear reveals it, as hovering does.
    EXPECT_TRUE(spinUntil([&] { return table->header()->gearReveal(0) >= 1.0; })) << "the framed gear is shown";
    // Space here opens the overlay, takes focus into it, and sorts nothing, so the comparator
    // count stays 3.
    press(Qt::Key_Space);
    auto* overlay = shownOverlay();
    ASSERT_NE(overlay, nullptr) << "Space on a gear opens the overlay";
    EXPECT_TRUE(overlay->isAncestorOf(QApplication::focusWidget()));
    EXPECT_EQ(owner.comparators.size(), 3u);
}

// The gear's overlay reorders and hides columns: closed with Escape, the
// focus is back on the header, on the gear of the column it was opened from
// (at its new place); a hidden column leaves the frame at its place.
TEST_F(OrderableHeaderKeysTest, TheFrameFollowsItsColumnThroughTheOverlay) {
    // Five Right presses walk (0,label), (0,gear), (1,label), (1,gear), (2,label) and end on
    // (2,gear).
    build();
    focusHeader();
    press(Qt::Key_Right);
    press(Qt::Key_Right);
    press(Qt::Key_Right);
    press(Qt::Key_Right);
    press(Qt::Key_Right);
    ASSERT_EQ(place(), (std::pair<int, bool>(2, true)));  // the gear of "E"
    press(Qt::Key_Return);
    auto* overlay = shownOverlay();
    ASSERT_NE(overlay, nullptr);
    // Unticking Number shifts E from position 2 to 1, and after Escape the frame has followed it.
    overlay->findChild<QCheckBox*>(QStringLiteral("configurationVisible0"))->click();
    ASSERT_EQ(owner.model->headerData(1, Qt::Horizontal).toString(), QStringLiteral("E"));
    press(Qt::Key_Escape);
    ASSERT_TRUE(spinUntil([&] { return shownOverlay() == nullptr; }));
    EXPECT_TRUE(table->header()->hasFocus()) << "the focus is back where the overlay was opened";
    EXPECT_EQ(place(), (std::pair<int, bool>(1, true)));

    // Hiding the framed column itself: the frame stays at its place, now "P".
    ItemConfigurations list = table->settingsStreamController()->value();
    list[2].isVisible = false;
    table->settingsStreamController()->add(list);
    ASSERT_EQ(owner.model->columnCount(), 2);
    EXPECT_EQ(place(), (std::pair<int, bool>(1, true)));
    EXPECT_EQ(owner.model->headerData(1, Qt::Horizontal).toString(), QStringLiteral("P"));
}

// In a table narrower than its columns the table scrolls sideways to keep
// the framed place in view.
TEST_F(OrderableHeaderKeysTest, TheTableScrollsToTheFramedPlace) {
    build();
    table->setGeometry(0, 0, 90, 300);
    flushPostedEvents();
    auto* header = table->header();
    auto inView = [&] {
        const QRect rect = header->focusRect();
        // The framed rectangle counts as in view only when it lies wholly within the header
        // viewport's width.
        return rect.left() >= 0 && rect.right() < header->viewport()->width();
    };
    ASSERT_GT(header->length(), header->viewport()->width());
    focusHeader();
    press(Qt::Key_End);
    EXPECT_GT(table->horizontalScrollBar()->value(), 0);
    EXPECT_TRUE(inView()) << "the last gear";
    press(Qt::Key_Home);
    EXPECT_EQ(table->horizontalScrollBar()->value(), 0);
    EXPECT_TRUE(inView());
}

// The overlay of a 26-column table over a window of the default size.
class ConfigurationOverlayFitTest : public ::testing::Test {
protected:
    // The overlay is built straight on a subject holding defaults(26) and inserted into the host
    // with no table. Setup waits until the last row exists and then flushes layout.
    void SetUp() override {
        window = std::make_unique<QWidget>();
        auto* host = OverlayHost::attach(window.get());
        ASSERT_TRUE(showWindow(window.get(), QSize(1280, 800)));
        QStringList names;
        for (int i = 0; i < 26; ++i) names << QStringLiteral("Column %1").arg(i);
        subject = std::make_shared<ItemConfigurationsSubject>(ItemConfigurationList::defaults(26));
        overlay = new ItemListConfigurationOverlay(subject, QStringLiteral("Toggle visibility or drag header name"),
                                                   names, [] {});
        host->insert(overlay);
        ASSERT_TRUE(spinUntil([&] { return row(25) != nullptr; }));
        flushPostedEvents();
    }

    QWidget* row(int position) const {
        return visibleChild<QWidget>(overlay, QStringLiteral("configurationRow%1").arg(position));
    }
    // Where a widget is in the window now.
    QPoint placeOf(const QWidget* widget) const { return widget->mapTo(window.get(), QPoint(0, 0)); }
    // Whole, unclipped and inside the window.
    bool inView(const QWidget* widget) const {
        // A visible region that differs from the widget's rect means an ancestor clips it, so this
        // checks both unclipped and inside the window.
        if (widget == nullptr || !widget->isVisible()) return false;
        const QRect inWindow(placeOf(widget), widget->size());
        return widget->visibleRegion().boundingRect() == widget->rect() && window->rect().contains(inWindow);
    }
    void wheel(QWidget* over, int delta) {
        // The flush lets the scroll and the layout it triggers apply before positions are read.
        wheelOver(over, delta);
        flushPostedEvents();
    }

    std::unique_ptr<QWidget> window;
    std::shared_ptr<ItemConfigurationsSubject> subject;
    ItemListConfigurationOverlay* overlay = nullptr;
};

TEST_F(ConfigurationOverlayFitTest, TheButtonsStayInViewAndTheWheelScrollsTheRows) {
    for (const char* name : {"configurationReset", "configurationClose", "configurationTitle"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(inView(visibleChild<QWidget>(overlay, QLatin1String(name))));
    }
    // The 26 rows are taller than an 800-pixel window, yet Reset, Close and the title must stay in
    // view.
    EXPECT_FALSE(inView(row(25))) << "the rows are taller than the window";
    const QPoint top = placeOf(row(0));
    // A wheel notch over a name label, not only over the row area, must scroll the rows up.
    wheel(visibleChild<QWidget>(overlay, QStringLiteral("configurationName5")), -120);
    EXPECT_LT(placeOf(row(0)).y(), top.y());
    // Twenty more notches must bring row 25 fully into view while Close stays in view.
    for (int i = 0; i < 20; ++i) wheel(row(10), -120);
    EXPECT_TRUE(inView(row(25)));
    EXPECT_TRUE(inView(visibleChild<QWidget>(overlay, QStringLiteral("configurationClose"))));
}

TEST_F(ConfigurationOverlayFitTest, ATickChangesOnlyItsEntryAndMovesNoRow) {
    for (int position : {3, 20}) {
        SCOPED_TRACE(position);
        // Row 20 starts out of view, so up to 30 notches scroll until it is whole before it is
        // ticked.
        if (position == 20) {
            for (int turn = 0; turn < 30 && !inView(row(20)); ++turn) wheel(row(5), -120);
            ASSERT_TRUE(inView(row(20)));
        }
        QPointer<QCheckBox> box =
            visibleChild<QCheckBox>(overlay, QStringLiteral("configurationVisible%1").arg(position));
        ASSERT_TRUE(box);
        const QPoint before = placeOf(row(position));
        const QPoint firstBefore = placeOf(row(0));
        QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, box->rect().center());
        flushPostedEvents();
        // Only the ticked entry flips, and neither its row nor row 0 moves.
        EXPECT_FALSE(subject->value()[position].isVisible);
        ASSERT_TRUE(box && box->isVisible()) << "the row stays";
        EXPECT_FALSE(box->isChecked());
        EXPECT_EQ(placeOf(row(position)), before);
        EXPECT_EQ(placeOf(row(0)), firstBefore);
        // A second tick, on the row below.
        auto* next = visibleChild<QCheckBox>(overlay, QStringLiteral("configurationVisible%1").arg(position + 1));
        QTest::mouseClick(next, Qt::LeftButton, Qt::NoModifier, next->rect().center());
        flushPostedEvents();
        EXPECT_FALSE(subject->value()[position + 1].isVisible);
        EXPECT_FALSE(subject->value()[position].isVisible);
        EXPECT_EQ(placeOf(row(position)), before);
    }
}

// In the cases, the moved entry lands before the entry at the target, so 0 to 2 gives 1,0,2,3, 3
// to 0 puts 3 first, and 1 to 3 gives 0,2,1,3. Moves 0 to 1, 2 to 2 and 0 to 4 leave the order
// unchanged.
TEST(ItemConfigurationListTest, MovesFollowTheDropRule) {
    const auto list = ItemConfigurationList::defaults(4);
    struct Case {
        int from, to;
        std::vector<int> order;
    };
    const std::vector<Case> cases{
        {0, 1, {0, 1, 2, 3}}, {0, 2, {1, 0, 2, 3}}, {3, 0, {3, 0, 1, 2}},
        {2, 2, {0, 1, 2, 3}}, {1, 3, {0, 2, 1, 3}}, {0, 4, {0, 1, 2, 3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to);
        std::vector<int> order;
        for (const auto& item : ItemConfigurationList::moved(list, c.from, c.to)) order.push_back(item.configurationIndex);
        EXPECT_EQ(order, c.order);
    }
}

}  // namespace
