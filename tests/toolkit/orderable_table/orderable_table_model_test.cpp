#include <QAbstractItemModelTester>
#include <QItemSelectionModel>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <set>
#include <vector>

#include "toolkit/view/component/orderable_table/item_configuration_list.h"
#include "toolkit/view/component/orderable_table/orderable_table_model.h"

namespace table_model_test {

struct Item {
    QString name;
    int value = 0;
};
using ItemPtr = std::shared_ptr<Item>;
using Cmp = bool (*)(const Item&, const Item&);
// Rows known by name, as the miners table knows its rows by address.
using Model = OrderableTableModel<ItemPtr, Cmp, QString>;

bool valueAsc(const Item& a, const Item& b) { return a.value < b.value; }
bool valueDesc(const Item& a, const Item& b) { return a.value > b.value; }

constexpr int kColumns = 5;

std::vector<Model::Description> descriptions() {
    std::vector<Model::Description> out;
    for (int column = 0; column < kColumns; ++column) {
        out.emplace_back(
            QStringLiteral("Column %1").arg(column),
            [column](const ItemPtr& item, int role) -> QVariant {
                if (role != Qt::DisplayRole) return {};
                return QStringLiteral("%1/%2/%3").arg(item->name).arg(column).arg(item->value);
            },
            &valueAsc, &valueDesc, QStringLiteral("C%1").arg(column));
    }
    return out;
}

Model* newModel() {
    return new Model(descriptions(), [](const ItemPtr& item) { return item->name; });
}

QString nameAt(const QAbstractItemModel& model, int row) {
    return model.data(model.index(row, 0)).toString().section(u'/', 0, 0);
}

std::vector<QString> namesOf(const QAbstractItemModel& model) {
    std::vector<QString> names;
    for (int row = 0; row < model.rowCount(); ++row) names.push_back(nameAt(model, row));
    return names;
}

// The cells each dataChanged of a model covered.
class ChangeRecorder {
public:
    explicit ChangeRecorder(QAbstractItemModel* model) : _model(model) {
        QObject::connect(model, &QAbstractItemModel::dataChanged, &_context,
                         [this](const QModelIndex& topLeft, const QModelIndex& bottomRight) {
                             ++signals_;
                             for (int row = topLeft.row(); row <= bottomRight.row(); ++row) {
                                 for (int column = topLeft.column(); column <= bottomRight.column(); ++column) {
                                     cells.insert({nameAt(*_model, row), column});
                                 }
                             }
                         });
        QObject::connect(model, &QAbstractItemModel::modelReset, &_context, [this] { ++resets; });
        QObject::connect(model, &QAbstractItemModel::layoutChanged, &_context, [this] { ++layouts; });
    }
    void clear() {
        cells.clear();
        signals_ = 0;
        layouts = 0;
    }

    std::set<std::pair<QString, int>> cells;
    int signals_ = 0;
    int resets = 0;
    int layouts = 0;

private:
    QAbstractItemModel* _model;
    QObject _context;
};

// Lists of items that come, go, change and move, handed over one after the
// other: the rows always hold the latest list, nothing is ever reset, every
// persistent index stays on its item while it is listed, and the changes of
// each list are announced over the changed cells of the rows that stayed.
TEST(OrderableTableModelTest, NewListsMoveInsertAndRemoveRowsAndKeepPersistentIndexesOnTheirItems) {
    std::unique_ptr<Model> model(newModel());
    QAbstractItemModelTester tester(model.get(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    ChangeRecorder recorder(model.get());
    std::vector<ItemPtr> pool;
    for (int i = 0; i < 40; ++i) pool.push_back(std::make_shared<Item>(Item{QStringLiteral("i%1").arg(i), i}));

    std::mt19937 random(20240301);
    std::vector<ItemPtr> shown;
    for (int step = 0; step < 200; ++step) {
        SCOPED_TRACE(step);
        // Some items stay, some go, some come; the order is shuffled (a sort),
        // or kept; a few items change values.
        std::vector<ItemPtr> next;
        for (const auto& item : pool) {
            const bool listed = std::find(shown.begin(), shown.end(), item) != shown.end();
            const int chance = static_cast<int>(random() % 100);
            if (listed ? chance < 85 : chance < 25) next.push_back(item);
        }
        if (step % 7 == 3) next.clear();
        if (random() % 3 != 0) std::shuffle(next.begin(), next.end(), random);
        std::vector<std::uint32_t> changed(next.size(), 0);
        for (std::size_t i = 0; i < next.size(); ++i) {
            if (random() % 5 == 0) changed[i] = 1u << (random() % kColumns);
            if (random() % 17 == 0) changed[i] |= 1u << (random() % kColumns);
        }

        // Persistent indexes on every listed item, in every column.
        std::vector<std::pair<QPersistentModelIndex, QString>> held;
        for (int row = 0; row < model->rowCount(); ++row) {
            held.emplace_back(QPersistentModelIndex(model->index(row, row % kColumns)), nameAt(*model, row));
        }
        recorder.clear();
        model->setItems(next, &valueAsc, changed);

        std::vector<QString> expected;
        for (const auto& item : next) expected.push_back(item->name);
        ASSERT_EQ(namesOf(*model), expected);
        EXPECT_EQ(recorder.resets, 0);
        EXPECT_LE(recorder.layouts, 2);
        for (std::size_t i = 0; i < next.size(); ++i) EXPECT_EQ(model->rowOf(next[i]->name), static_cast<int>(i));
        for (const auto& [index, name] : held) {
            const bool listed = std::find(expected.begin(), expected.end(), name) != expected.end();
            EXPECT_EQ(index.isValid(), listed) << name.toStdString();
            if (index.isValid()) EXPECT_EQ(nameAt(*model, index.row()), name);
        }
        // Every changed cell of a row that stayed is announced, no cell of a
        // row that came (it was inserted) unless most rows changed.
        const auto changedCount = std::count_if(changed.begin(), changed.end(), [](std::uint32_t m) { return m != 0; });
        for (std::size_t i = 0; i < next.size(); ++i) {
            const bool stayed = std::find(shown.begin(), shown.end(), next[i]) != shown.end();
            for (int column = 0; column < kColumns; ++column) {
                if (stayed && (changed[i] & (1u << column)) != 0) {
                    EXPECT_EQ(recorder.cells.count({next[i]->name, column}), 1u)
                        << next[i]->name.toStdString() << " " << column;
                }
            }
            if (!stayed && changedCount * 2 <= static_cast<long>(next.size())) {
                for (int column = 0; column < kColumns; ++column) {
                    EXPECT_EQ(recorder.cells.count({next[i]->name, column}), 0u) << next[i]->name.toStdString();
                }
            }
        }
        shown = next;
    }
}

// A new object for a key that is listed (a miner found again) takes the row
// of the old one: its persistent indexes stay, nothing moves or is inserted,
// and the row is found by its key; items are found by key after any list.
TEST(OrderableTableModelTest, ANewObjectForAListedKeyTakesTheRowOfTheOldOne) {
    std::unique_ptr<Model> model(newModel());
    QAbstractItemModelTester tester(model.get(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    std::vector<ItemPtr> items;
    for (int i = 0; i < 6; ++i) items.push_back(std::make_shared<Item>(Item{QStringLiteral("k%1").arg(i), i}));
    model->setItems(items, &valueAsc);
    ASSERT_EQ(model->rowOf(QStringLiteral("k4")), 4);

    const QPersistentModelIndex held(model->index(2, 3));
    int inserted = 0;
    int removed = 0;
    QObject context;
    QObject::connect(model.get(), &QAbstractItemModel::rowsInserted, &context, [&] { ++inserted; });
    QObject::connect(model.get(), &QAbstractItemModel::rowsRemoved, &context, [&] { ++removed; });
    auto next = items;
    next[2] = std::make_shared<Item>(Item{QStringLiteral("k2"), 20});
    model->setItems(next, &valueAsc);
    EXPECT_EQ(inserted, 0);
    EXPECT_EQ(removed, 0);
    ASSERT_TRUE(held.isValid());
    EXPECT_EQ(held.row(), 2);
    EXPECT_EQ(model->items()[2], next[2]);
    EXPECT_EQ(model->data(model->index(2, 0)).toString(), QStringLiteral("k2/0/20"));

    // The new object moves with a new order and leaves with its key.
    std::reverse(next.begin(), next.end());
    model->setItems(next, &valueDesc);
    EXPECT_EQ(held.row(), 3);
    EXPECT_EQ(model->rowOf(QStringLiteral("k2")), 3);
    next.erase(next.begin() + 3);
    next.push_back(std::make_shared<Item>(Item{QStringLiteral("k9"), 9}));
    model->setItems(next, &valueDesc);
    EXPECT_FALSE(held.isValid());
    EXPECT_EQ(model->rowOf(QStringLiteral("k2")), -1);
    EXPECT_EQ(model->rowOf(QStringLiteral("k9")), 5);
    EXPECT_EQ(model->rowOf(QStringLiteral("k5")), 0);
}

// One dataChanged per run of changed rows next to each other over the same
// columns, or one for the whole table when most rows changed; nothing when
// nothing changed.
TEST(OrderableTableModelTest, ChangedValuesAreAnnouncedInOneBatchPerList) {
    std::unique_ptr<Model> model(newModel());
    QAbstractItemModelTester tester(model.get(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    std::vector<ItemPtr> items;
    for (int i = 0; i < 10; ++i) items.push_back(std::make_shared<Item>(Item{QStringLiteral("i%1").arg(i), i}));
    model->setItems(items, &valueAsc);
    QSignalSpy changes(model.get(), &QAbstractItemModel::dataChanged);
    struct Case {
        const char* name;
        std::vector<std::uint32_t> masks;
        std::vector<std::pair<QPoint, QPoint>> ranges;  // (column, row) of the corners
    };
    const std::vector<Case> cases{
        {"nothing", std::vector<std::uint32_t>(10, 0), {}},
        {"one cell", {0, 0, 0b100, 0, 0, 0, 0, 0, 0, 0}, {{{2, 2}, {2, 2}}}},
        {"a run and a row",
         {0, 0b110, 0b110, 0, 0, 0b1, 0, 0, 0, 0},
         {{{1, 1}, {2, 2}}, {{0, 5}, {0, 5}}}},
        {"columns 1 and 3 of one row", {0b1010, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {{{1, 0}, {3, 0}}}},
        {"most rows", {1, 1, 1, 1, 1, 1, 0, 0, 0, 0}, {{{0, 0}, {kColumns - 1, 9}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        changes.clear();
        model->setItems(items, &valueAsc, c.masks);
        ASSERT_EQ(changes.size(), static_cast<qsizetype>(c.ranges.size()));
        for (std::size_t i = 0; i < c.ranges.size(); ++i) {
            const auto topLeft = changes[static_cast<qsizetype>(i)][0].value<QModelIndex>();
            const auto bottomRight = changes[static_cast<qsizetype>(i)][1].value<QModelIndex>();
            EXPECT_EQ(QPoint(topLeft.column(), topLeft.row()), c.ranges[i].first);
            EXPECT_EQ(QPoint(bottomRight.column(), bottomRight.row()), c.ranges[i].second);
        }
    }
    // Unknown changes: the whole table.
    changes.clear();
    model->setItems(items, &valueAsc);
    ASSERT_EQ(changes.size(), 1);
}

// Hiding, showing and moving columns removes, inserts and moves them: no
// reset, and a persistent index stays on its column while it is shown.
TEST(OrderableTableModelTest, ColumnChangesRemoveInsertAndMoveColumnsWithoutAReset) {
    std::unique_ptr<Model> model(newModel());
    QAbstractItemModelTester tester(model.get(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    std::vector<ItemPtr> items;
    for (int i = 0; i < 6; ++i) items.push_back(std::make_shared<Item>(Item{QStringLiteral("i%1").arg(i), i}));
    model->setItems(items, &valueAsc);
    QSignalSpy resets(model.get(), &QAbstractItemModel::modelReset);
    const auto entry = [](int index, bool visible) { return ItemConfigurationList::entry(index, visible); };
    const std::vector<ItemConfigurations> lists{
        {entry(0, true), entry(1, false), entry(2, true), entry(3, true), entry(4, true)},   // hide 1
        {entry(0, true), entry(1, true), entry(2, true), entry(3, true), entry(4, true)},    // show 1
        {entry(3, true), entry(0, true), entry(1, true), entry(2, true), entry(4, true)},    // move 3 first
        {entry(4, false), entry(2, true), entry(0, false), entry(3, true), entry(1, true)},  // all at once
        ItemConfigurationList::defaults(kColumns),                                           // reset
    };
    std::mt19937 random(7);
    for (std::size_t step = 0; step < lists.size(); ++step) {
        SCOPED_TRACE(step);
        std::vector<std::pair<QPersistentModelIndex, int>> held;
        for (int column = 0; column < model->columnCount(); ++column) {
            held.emplace_back(QPersistentModelIndex(model->index(static_cast<int>(random() % 6), column)),
                              model->descriptionAt(column));
        }
        model->setColumnSettings(lists[step]);
        const std::vector<int> wanted = ItemConfigurationList::visibleIndexes(lists[step]);
        ASSERT_EQ(model->columnCount(), static_cast<int>(wanted.size()));
        for (int column = 0; column < model->columnCount(); ++column) {
            EXPECT_EQ(model->descriptionAt(column), wanted[static_cast<std::size_t>(column)]);
            EXPECT_EQ(model->data(model->index(0, column)).toString().section(u'/', 1, 1).toInt(),
                      wanted[static_cast<std::size_t>(column)]);
        }
        for (const auto& [index, description] : held) {
            const bool shown = std::find(wanted.begin(), wanted.end(), description) != wanted.end();
            EXPECT_EQ(index.isValid(), shown) << description;
            if (index.isValid()) EXPECT_EQ(model->descriptionAt(index.column()), description);
        }
    }
    EXPECT_EQ(resets.size(), 0);
}

// A click shows the chosen column's arrow at once, before the owner has
// sorted; the owner's answer keeps it.
TEST(OrderableTableModelTest, AHeaderClickShowsItsArrowBeforeTheOwnerAnswers) {
    std::unique_ptr<Model> model(newModel());
    std::vector<Cmp> asked;
    model->onComparatorChanged = [&](Cmp cmp) { asked.push_back(cmp); };
    model->setItems({std::make_shared<Item>(Item{QStringLiteral("a"), 1})}, nullptr);
    QSignalSpy headers(model.get(), &QAbstractItemModel::headerDataChanged);
    model->requestSort(2);
    EXPECT_EQ(asked, (std::vector<Cmp>{&valueAsc}));
    EXPECT_EQ(model->sortState(2), OrderableTableModelBase::SortState::ascending);
    EXPECT_EQ(headers.size(), 1);
    model->requestSort(2);
    EXPECT_EQ(asked, (std::vector<Cmp>{&valueAsc, &valueDesc}));
    EXPECT_EQ(model->sortState(2), OrderableTableModelBase::SortState::descending);
}

}  // namespace table_model_test
