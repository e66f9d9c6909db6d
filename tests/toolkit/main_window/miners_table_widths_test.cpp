/*
 * Checks that the miners table sizes each column to its widest cell over all rows, not only the
 * rows in view. The fixture puts a MinersList in a shown 1200x600 window and feeds it miners
 * through a MinersCubit. It counts every state the cubit publishes, so show() and clickHeader()
 * can wait for the next one. show() also waits until the column widths report that they have
 * measured the state's copies. The helpers read section sizes and positions from the header and
 * compare each size with the width the header text and every cell's size hint ask for.
 */
#include <QScrollBar>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "tests/support/fake_miner.h"
#include "tests/support/widget_test_support.h"
#include "toolkit/bloc/background_job.h"
#include "toolkit/bloc/miner_list_settings_cubit.h"
#include "toolkit/bloc/miners_cubit.h"
#include "toolkit/screens/main/miners_column_widths.h"
#include "toolkit/screens/main/miners_list.h"
#include "toolkit/store/key_value_store.h"
#include "toolkit/view/component/orderable_table/orderable_header_view.h"
#include "toolkit_services/models/miners/base/miner_field_enum.h"

using namespace widget_test_support;
using test_support::spinUntil;

namespace {

// 300 rows put indexes 250, 280 and 299 far below a 600-pixel-high table, and the addresses run
// over two third octets.
constexpr int kWidthsTestRows = 300;

// Rows in address order; a few far below the first screen hold the longest
// texts of their columns.
std::vector<std::shared_ptr<FakeMiner>> widthsTestMiners() {
    std::vector<std::shared_ptr<FakeMiner>> miners;
    for (int i = 0; i < kWidthsTestRows; ++i) {
        auto m = FakeMiner::create(QStringLiteral("127.0.%1.%2").arg(i / 200).arg(i % 200 + 1), MinerTypeEnum::quorrel);
        // Lock state, hashrate and firmware vary over short texts, so only the rows changed below
        // hold the longest texts.
        m->readings.unlocked = i % 2 == 0;
        m->readings.model = QStringLiteral("S19");
        m->readings.hashrate = 90.0 + i % 10;
        m->readings.hashrateMeasure = HrMeasureEnum::tHs;
        m->readings.firmware = QStringLiteral("1.%1").arg(i % 7);
        miners.push_back(m);
    }
    miners[250]->readings.model = QStringLiteral("Antminer S21 XP Hydro with a long name");
    miners[280]->readings.hashrate = 123456.78;
    // Replaced by a fresh miner with none of the readings above set; its port makes its address
    // longer than any other.
    miners[299] = FakeMiner::create(QStringLiteral("127.0.255.254:48080"), MinerTypeEnum::quorrel);
    return miners;
}

class MinersTableWidthsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(storeDir.isValid());
        store = KeyValueStore::open(storeDir.path());
        columns = std::make_shared<MinerListSettingsCubit>(store);
        window = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(window.get());
        list = new MinersList(cubit, columns, nullptr);
        layout->addWidget(list);
        ASSERT_TRUE(showWindow(window.get(), QSize(1200, 600)));
    }

    void TearDown() override {
        // Destroys the window and the list it owns, then waits for every background job to end
        // before the fixture's members are destroyed.
        window.reset();
        BackgroundJob::waitForAll();
    }

    // Hands the miners over as the miners service does and waits until the
    // table shows them with their widths (measured off the main thread).
    void show(const std::vector<std::shared_ptr<FakeMiner>>& miners) {
        // Counting published states keeps the wait from passing on an earlier state that already
        // had as many rows.
        const int before = published;
        cubit->setMinersList(std::vector<std::shared_ptr<Miner>>(miners.begin(), miners.end()));
        ASSERT_TRUE(spinUntil([&] {
            return published > before && list->model() != nullptr && list->model()->rowCount() == int(miners.size()) &&
                   list->columnWidths()->measuredCopies() == cubit->state().copies;
        }));
        // Handles work queued by the last state before the test reads the header.
        flushPostedEvents();
    }

    void clickHeader(int column) {
        const int before = published;
        // A click at the section's centre sorts by that column; the wait is for the cubit to
        // publish the sorted state.
        click(list->table()->header()->viewport(), sectionCenter(list->table()->header(), column));
        ASSERT_TRUE(spinUntil([&] { return published > before; }));
        flushPostedEvents();
    }

    std::vector<int> sectionSizes() const {
        std::vector<int> sizes;
        for (int c = 0; c < list->model()->columnCount(); ++c) sizes.push_back(list->table()->header()->sectionSize(c));
        return sizes;
    }

    std::vector<int> sectionPositions() const {
        std::vector<int> positions;
        for (int c = 0; c < list->model()->columnCount(); ++c) {
            positions.push_back(list->table()->header()->sectionPosition(c));
        }
        return positions;
    }

    // The width a column needs: its header, or its widest cell as the table
    // sizes it (the delegate's hint and the grid line), over every row.
    int neededWidth(int column) const {
        auto* table = list->table();
        // Starts from the header's own width, then takes the widest size hint over every row plus
        // one pixel for the grid line; a hint of 120 against a header of 80 gives 121.
        int needed = table->header()->contentWidth(column);
        for (int row = 0; row < list->model()->rowCount(); ++row) {
            needed = std::max(needed, table->sizeHintForIndex(list->model()->index(row, column)).width() + 1);
        }
        return needed;
    }

    // Every column fits its widest cell over all rows, and is no wider than
    // that (a pixel of rounding aside).
    void expectEveryColumnFitsAllRows() const {
        for (int column = 0; column < list->model()->columnCount(); ++column) {
            SCOPED_TRACE(list->model()->descriptionTitle(list->model()->descriptionAt(column)).toStdString());
            const int needed = neededWidth(column);
            const int size = list->table()->header()->sectionSize(column);
            EXPECT_GE(size, needed) << "a cell is cut";
            // The upper bound keeps a column from growing past its content: with 121 needed, only
            // 121 or 122 pass.
            EXPECT_LE(size, needed + 1);
        }
    }

    QTemporaryDir storeDir;
    std::shared_ptr<KeyValueStore> store;
    std::shared_ptr<MinerListSettingsCubit> columns;
    // Declared before counting, so the cubit is destroyed after the subscription made from it.
    std::shared_ptr<MinersCubit> cubit = std::make_shared<MinersCubit>();
    // Grows by one on each state the cubit publishes, including states published during SetUp,
    // since counting listens from construction.
    int published = 0;
    StreamSubscription counting = cubit->listen([this](const MinersCubitState&) { ++published; });
    std::unique_ptr<QWidget> window;
    // Owned by the window through its layout; the fixture never deletes it.
    MinersList* list = nullptr;
};

TEST_F(MinersTableWidthsTest, EveryColumnFitsItsWidestCellOverAllRowsWhateverIsInView) {
    show(widthsTestMiners());
    auto* table = list->table();
    ASSERT_NE(table, nullptr);
    // The last row in view is above 250, so the long texts are out of view when the widths are
    // checked.
    EXPECT_LT(table->rowAt(table->viewport()->height() - 1), 250) << "the long texts are out of view";
    expectEveryColumnFitsAllRows();

    const auto sizes = sectionSizes();
    // Scrolling to the bottom brings the long texts into view; the widths must already fit them.
    table->verticalScrollBar()->setValue(table->verticalScrollBar()->maximum());
    flushPostedEvents();
    EXPECT_EQ(sectionSizes(), sizes) << "a scroll changes no width";
    const int ipColumn = list->model()->columnOf(1);
    const QModelIndex last = list->model()->index(kWidthsTestRows - 1, ipColumn);
    EXPECT_EQ(list->model()->data(last).toString(), QStringLiteral("127.0.255.254:48080"));
    // One pixel is added for the grid line, as in neededWidth().
    EXPECT_GE(table->visualRect(last).width() + 1, table->sizeHintForIndex(last).width());
}

TEST_F(MinersTableWidthsTest, SortsAndRefreshesOfTheSameTextsMoveNoHeader) {
    auto miners = widthsTestMiners();
    show(miners);
    const auto positions = sectionPositions();
    const auto sizes = sectionSizes();
    const int modelColumn = list->model()->columnOf(static_cast<int>(MinerFieldEnum::model));
    const int ipColumn = list->model()->columnOf(1);
    // Two clicks on each column sort it one way and then the other; no click may change a size or
    // a position.
    for (int column : {modelColumn, modelColumn, ipColumn, ipColumn}) {
        clickHeader(column);
        EXPECT_EQ(sectionSizes(), sizes) << "after a click on " << column;
        EXPECT_EQ(sectionPositions(), positions);
    }
    // The last click leaves the IP column sorted descending.
    EXPECT_EQ(cubit->state().comparator, &BaseMinerComparatorsMixin::ipDescComparator);
    // Rotating by seven gives the same miners and texts in another order.
    std::rotate(miners.begin(), miners.begin() + 7, miners.end());
    show(miners);
    EXPECT_EQ(sectionPositions(), positions) << "the next refresh, same texts";
}

TEST_F(MinersTableWidthsTest, AWidthFollowsTheWidestTextWhenItChanges) {
    auto miners = widthsTestMiners();
    show(miners);
    const int modelColumn = list->model()->columnOf(static_cast<int>(MinerFieldEnum::model));
    const int before = list->table()->header()->sectionSize(modelColumn);

    // Row 260 is out of view, and its text is now longer than row 250's.
    miners[260]->readings.model = QStringLiteral("Antminer S21 XP Hydro with a longer name than any other");
    show(miners);
    EXPECT_GT(list->table()->header()->sectionSize(modelColumn), before);
    expectEveryColumnFitsAllRows();

    miners[260]->readings.model = QStringLiteral("S19");
    show(miners);
    // With S19 back on row 260, row 250's text is again the widest, so the width returns to its
    // first value.
    EXPECT_EQ(list->table()->header()->sectionSize(modelColumn), before);

    // The widest cell leaves with its miner.
    miners.erase(miners.begin() + 250);
    // Erasing index 250 removes the longest model text, so the column narrows.
    show(miners);
    EXPECT_LT(list->table()->header()->sectionSize(modelColumn), before);
    expectEveryColumnFitsAllRows();
}

// A new list measures only the cells whose readings changed (all of a miner
// that came); a sort measures nothing.
TEST_F(MinersTableWidthsTest, OnlyChangedCellsAreMeasuredAndASortMeasuresNothing) {
    auto miners = widthsTestMiners();
    show(miners);
    // On the first list every cell of every field but one is measured: 300 rows times
    // kMinerFieldCount - 1.
    EXPECT_EQ(list->columnWidths()->cellsMeasuredLast(), std::size_t(kWidthsTestRows) * (kMinerFieldCount - 1));
    const auto measured = list->columnWidths()->measuredCopies();
    clickHeader(list->model()->columnOf(static_cast<int>(MinerFieldEnum::firmware)));
    // Gives any measuring the sort might start time to run before the copies are compared.
    test_support::spinFor(std::chrono::milliseconds(50));
    EXPECT_EQ(list->columnWidths()->measuredCopies(), measured) << "the sort's copies are the list's";

    miners[10]->readings.model = QStringLiteral("S21");
    miners[11]->readings.hashrate = 91.5;
    miners[11]->readings.firmware = QStringLiteral("2.0");
    miners.push_back(FakeMiner::create(QStringLiteral("127.0.9.9"), MinerTypeEnum::quorrel));
    show(miners);
    // Three changed readings on miners 10 and 11, plus every measured field of the new miner: 3 +
    // kMinerFieldCount - 1 cells.
    EXPECT_EQ(list->columnWidths()->cellsMeasuredLast(), 3u + (kMinerFieldCount - 1));
    expectEveryColumnFitsAllRows();
}

}  // namespace
