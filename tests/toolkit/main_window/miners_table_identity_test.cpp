#include <QAbstractItemModelTester>
#include <QAccessible>
#include <QApplication>
#include <QDesktopServices>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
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
#include "toolkit/screens/main/miners_list.h"
#include "toolkit/store/key_value_store.h"
#include "toolkit/view/component/orderable_table/orderable_header_view.h"
#include "toolkit_services/models/miners/base/miner_field_enum.h"

using namespace widget_test_support;
using test_support::spinUntil;

namespace table_identity_test {

// Receives the web addresses the table opens.
class IdentityUrlCatcher : public QObject {
    Q_OBJECT
public:
    std::vector<QUrl> urls;
public slots:
    void handle(const QUrl& url) { urls.push_back(url); }
};

constexpr int kIdentityRows = 200;

std::shared_ptr<FakeMiner> identityMiner(int i) {
    auto m = FakeMiner::create(QStringLiteral("127.0.%1.%2").arg(i / 100).arg(i % 100 + 1), MinerTypeEnum::quorrel);
    m->readings.unlocked = i % 3 == 0;
    m->readings.model = QStringLiteral("S19 %1").arg(i % 7);
    m->readings.hashrate = 100.0 + (i * 37) % 101;
    m->readings.hashrateMeasure = HrMeasureEnum::tHs;
    m->readings.firmware = QStringLiteral("2024.%1").arg(i % 12);
    m->readings.pools = std::vector<MinerPool>{{QStringLiteral("stratum+tcp://pool.example:3333"),
                                                QStringLiteral("worker.%1").arg(i), {}}};
    return m;
}

// The miners table over a miners list of fake miners, as the main window
// shows it, with its model under the model tester.
class MinersTableIdentityTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(storeDir.isValid());
        store = KeyValueStore::open(storeDir.path());
        columns = std::make_shared<MinerListSettingsCubit>(store);
        window = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(window.get());
        list = new MinersList(cubit, columns, nullptr);
        layout->addWidget(list);
        ASSERT_TRUE(showWindow(window.get(), QSize(900, 500)));
        for (int i = 0; i < kIdentityRows; ++i) miners.push_back(identityMiner(i));
        show(miners);
        tester = std::make_unique<QAbstractItemModelTester>(list->model(),
                                                             QAbstractItemModelTester::FailureReportingMode::Fatal);
    }

    void TearDown() override {
        tester.reset();
        window.reset();
        BackgroundJob::waitForAll();
        QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
    }

    // Hands a list over as the miners service does and waits until the table shows it.
    void show(const std::vector<std::shared_ptr<FakeMiner>>& handed) {
        const int before = published;
        cubit->setMinersList(std::vector<std::shared_ptr<Miner>>(handed.begin(), handed.end()));
        ASSERT_TRUE(spinUntil([&] {
            return published > before && list->model() != nullptr && list->model()->rowCount() == int(handed.size());
        }));
        flushPostedEvents();
    }

    void clickHeader(int description) {
        const int before = published;
        auto* header = table()->header();
        const int column = model()->columnOf(description);
        table()->horizontalScrollBar()->setValue(header->sectionPosition(column));
        flushPostedEvents();
        click(header->viewport(), sectionCenter(header, column));
        ASSERT_TRUE(spinUntil([&] { return published > before; }));
        flushPostedEvents();
    }

    OrderableTable* table() const { return list->table(); }
    MinersTableModel* model() const { return list->model(); }
    int rowOf(const std::shared_ptr<FakeMiner>& m) const { return model()->rowOf(m->ip()); }
    QString ipAt(const QModelIndex& index) const {
        return model()->data(model()->index(index.row(), model()->columnOf(1))).toString();
    }
    int column(MinerFieldEnum field) const { return model()->columnOf(static_cast<int>(field)); }

    QTemporaryDir storeDir;
    std::shared_ptr<KeyValueStore> store;
    std::shared_ptr<MinerListSettingsCubit> columns;
    std::shared_ptr<MinersCubit> cubit = std::make_shared<MinersCubit>();
    int published = 0;
    StreamSubscription counting = cubit->listen([this](const MinersCubitState&) { ++published; });
    std::unique_ptr<QWidget> window;
    MinersList* list = nullptr;
    std::unique_ptr<QAbstractItemModelTester> tester;
    std::vector<std::shared_ptr<FakeMiner>> miners;
};

// After a click on a cell and a scroll to the right: a header sort and then
// new lists (other orders, miners that leave and come, new readings) keep the
// current cell and the selection on their miners, and the view where it was
// sideways.
TEST_F(MinersTableIdentityTest, TheCurrentCellSelectionAndSidewaysPlaceFollowTheMinersThroughNewOrdersAndLists) {
    const auto current = miners[5];
    const auto selected = miners[9];
    const int modelColumn = column(MinerFieldEnum::model);
    clickCell(table(), model()->index(rowOf(current), modelColumn));
    ASSERT_EQ(table()->currentIndex().row(), rowOf(current));
    table()->selectionModel()->select(model()->index(rowOf(selected), modelColumn), QItemSelectionModel::Select);
    auto* sideways = table()->horizontalScrollBar();
    ASSERT_GT(sideways->maximum(), 0) << "the columns are wider than the view";
    sideways->setValue(sideways->maximum() / 2);
    const int place = sideways->value();

    const auto expectOnTheirMiners = [&](const char* after) {
        SCOPED_TRACE(after);
        const QModelIndex index = table()->currentIndex();
        EXPECT_EQ(ipAt(index), current->ip());
        EXPECT_EQ(model()->descriptionAt(index.column()), static_cast<int>(MinerFieldEnum::model));
        const QModelIndexList selection = table()->selectionModel()->selectedIndexes();
        ASSERT_EQ(selection.size(), 1);
        EXPECT_EQ(ipAt(selection[0]), selected->ip());
        EXPECT_EQ(sideways->value(), place);
    };

    // A sort by hash rate, descending: the miners move.
    const int rowBefore = rowOf(current);
    cubit->setComparator(BaseMinerComparatorsMixin::comparator(MinerFieldEnum::hashrate, ComparatorTypeEnum::desc));
    ASSERT_TRUE(spinUntil([&] { return published >= 2 && rowOf(current) != rowBefore; }));
    flushPostedEvents();
    expectOnTheirMiners("a new order");

    // Refreshes: new readings move the miners, some leave, some come, the
    // miners service hands them over in another order.
    auto handed = miners;
    for (int refresh = 0; refresh < 4; ++refresh) {
        for (auto& m : handed) m->readings.hashrate = *m->readings.hashrate + ((m->ipCode() * 13 + refresh) % 7) - 3;
        current->readings.hashrate = 300.0 - 60 * refresh;
        handed.erase(std::find(handed.begin(), handed.end(), miners[static_cast<std::size_t>(20 + refresh)]));
        handed.push_back(identityMiner(kIdentityRows + refresh));
        std::rotate(handed.begin(), handed.begin() + 11, handed.end());
        show(handed);
        expectOnTheirMiners("a refresh");
    }
}

// After a click on a cell, the view read far to the right stays there
// through refreshes that bring new readings and a new order.
TEST_F(MinersTableIdentityTest, RefreshesAfterAClickNeverMoveTheViewSideways) {
    cubit->setComparator(BaseMinerComparatorsMixin::comparator(MinerFieldEnum::hashrate, ComparatorTypeEnum::desc));
    ASSERT_TRUE(spinUntil([&] { return published >= 2; }));
    flushPostedEvents();
    clickCell(table(), model()->index(3, column(MinerFieldEnum::model)));
    auto* sideways = table()->horizontalScrollBar();
    sideways->setValue(sideways->maximum());
    const int place = sideways->value();
    ASSERT_GT(place, 0);
    auto handed = miners;
    for (int refresh = 0; refresh < 3; ++refresh) {
        SCOPED_TRACE(refresh);
        for (auto& m : handed) m->readings.hashrate = *m->readings.hashrate + ((m->ipCode() * 13 + refresh) % 7) - 3;
        show(handed);
        EXPECT_EQ(sideways->value(), place);
    }
}

// Enter on the address cell opens the page of the miner that was current
// there, after its row changed.
TEST_F(MinersTableIdentityTest, EnterOpensThePageOfTheMinerThatWasCurrent) {
    IdentityUrlCatcher catcher;
    QDesktopServices::setUrlHandler(QStringLiteral("http"), &catcher, "handle");
    const auto current = miners[3];
    const int ipColumn = model()->columnOf(1);
    table()->setFocus();
    table()->setCurrentIndex(model()->index(rowOf(current), ipColumn));
    clickHeader(1);  // the address column, descending now
    ASSERT_NE(rowOf(current), 3);
    QApplication::setActiveWindow(window.get());
    table()->setFocus();
    QTest::keyClick(table(), Qt::Key_Return);
    ASSERT_EQ(catcher.urls.size(), 1u);
    EXPECT_EQ(catcher.urls[0].toString(), QStringLiteral("http://") + current->ip());

    auto handed = miners;
    std::reverse(handed.begin(), handed.end());
    handed.erase(handed.begin(), handed.begin() + 30);
    show(handed);
    QTest::keyClick(table(), Qt::Key_Enter);
    ASSERT_EQ(catcher.urls.size(), 2u);
    EXPECT_EQ(catcher.urls[1].toString(), QStringLiteral("http://") + current->ip());
}

// When the current miner leaves, the current cell stays in its place, on the
// row that took it, and the view does not move.
TEST_F(MinersTableIdentityTest, ACurrentMinerThatLeavesLeavesTheCurrentCellOnTheRowThatTookItsPlace) {
    const int firmwareColumn = column(MinerFieldEnum::firmware);
    table()->setCurrentIndex(model()->index(7, firmwareColumn));
    const int vertical = table()->verticalScrollBar()->value();
    const int sideways = table()->horizontalScrollBar()->value();
    const auto leaving = miners[7];
    auto handed = miners;
    handed.erase(handed.begin() + 7);
    show(handed);
    EXPECT_EQ(table()->currentIndex().row(), 7);
    EXPECT_EQ(table()->currentIndex().column(), firmwareColumn);
    EXPECT_EQ(ipAt(table()->currentIndex()), miners[8]->ip());
    EXPECT_EQ(table()->verticalScrollBar()->value(), vertical);
    EXPECT_EQ(table()->horizontalScrollBar()->value(), sideways);
    EXPECT_EQ(model()->rowOf(leaving->ip()), -1);
}

// A current row in view keeps its place on screen while the rows around it
// change order.
TEST_F(MinersTableIdentityTest, ACurrentRowInViewStaysInItsPlaceOnScreen) {
    const auto current = miners[150];
    table()->scrollTo(model()->index(rowOf(current), 1), QAbstractItemView::PositionAtCenter);
    flushPostedEvents();
    table()->setCurrentIndex(model()->index(rowOf(current), 1));
    const int top = table()->visualRect(table()->currentIndex()).top();
    ASSERT_GT(top, 0);
    cubit->setComparator(BaseMinerComparatorsMixin::comparator(MinerFieldEnum::pool1worker, ComparatorTypeEnum::asc));
    ASSERT_TRUE(spinUntil([&] { return published >= 2; }));
    flushPostedEvents();
    ASSERT_NE(rowOf(current), 150);
    EXPECT_EQ(ipAt(table()->currentIndex()), current->ip());
    EXPECT_EQ(table()->visualRect(table()->currentIndex()).top(), top);
}

// The lock column's cells tell their state to assistive technology.
TEST_F(MinersTableIdentityTest, TheLockCellsHaveAnAccessibleText) {
    const int lockColumn = model()->columnOf(0);
    for (int i : {0, 1}) {
        const QModelIndex index = model()->index(rowOf(miners[static_cast<std::size_t>(i)]), lockColumn);
        EXPECT_EQ(model()->data(index, Qt::AccessibleTextRole).toString(),
                  miners[static_cast<std::size_t>(i)]->unlocked() ? QStringLiteral("Unlocked") : QStringLiteral("Locked"));
    }
    QAccessibleInterface* view = QAccessible::queryAccessibleInterface(table());
    ASSERT_NE(view, nullptr);
    QAccessibleTableInterface* cells = view->tableInterface();
    ASSERT_NE(cells, nullptr);
    QAccessibleInterface* cell = cells->cellAt(rowOf(miners[0]), lockColumn);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->text(QAccessible::Name), QStringLiteral("Unlocked"));
}

}  // namespace table_identity_test

#include "miners_table_identity_test.moc"
