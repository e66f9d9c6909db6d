// Ctrl+Up and Ctrl+Down move the row of the focused box in the column chooser
// of a table and in the export's field chooser: the row moves one place as a
// drag there would, the whole list is published (the table's owner keeps it),
// and the moved row's box keeps the focus.

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QPointer>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <utility>
#include <vector>

#include "tests/support/fake_miner.h"
#include "tests/support/scripted_file_dialogs.h"
#include "tests/support/widget_test_support.h"
#include "toolkit/screens/miners_export/configure_miners_export_helper.h"
#include "toolkit/util/overlay_host.h"
#include "toolkit/view/component/orderable_table/item_list_configuration_overlay.h"
#include "toolkit/view/component/orderable_table/orderable_table.h"
#include "toolkit/view/component/orderable_table/orderable_table_model.h"
#include "toolkit_services/services/notification_service/notification_service.h"

using test_support::spinUntil;
using widget_test_support::showWindow;

namespace chooser_key_moves {

using Row = std::shared_ptr<int>;
using Cmp = bool (*)(const int&, const int&);
using Model = OrderableTableModel<Row, Cmp>;

std::vector<int> indexes(const ItemConfigurations& list) {
    std::vector<int> out;
    for (const auto& item : list) out.push_back(item.configurationIndex);
    return out;
}

// The shown box (a row built again leaves its old one until it is deleted).
QCheckBox* boxAt(ItemListConfigurationOverlay* overlay, int position) {
    return widget_test_support::visibleChild<QCheckBox>(overlay, QStringLiteral("configurationVisible%1").arg(position));
}

// Random presses of Ctrl+Up and Ctrl+Down on random rows: after each, the
// list is the one before with the row and its neighbour swapped (none past
// either end), the box at the new place holds the focus and names the moved
// item, and every publication reached the listener.
void expectKeyMovesSwapNeighbours(ItemListConfigurationOverlay* overlay, ItemConfigurationsSubject& subject,
                                  const QStringList& names, const std::vector<ItemConfigurations>& published,
                                  unsigned seed) {
    std::mt19937 random(seed);
    const int size = static_cast<int>(subject.value().size());
    std::vector<int> expected = indexes(subject.value());
    std::size_t publications = published.size();
    for (int press = 0; press < 40; ++press) {
        const int position = std::uniform_int_distribution<int>(0, size - 1)(random);
        const bool up = std::uniform_int_distribution<int>(0, 1)(random) == 1;
        SCOPED_TRACE(QStringLiteral("press %1: %2 on %3").arg(press).arg(up ? "up" : "down").arg(position).toStdString());
        QCheckBox* box = boxAt(overlay, position);
        ASSERT_NE(box, nullptr);
        box->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(spinUntil([box] { return box->hasFocus(); }));
        const int item = expected[static_cast<std::size_t>(position)];
        QTest::keyClick(box, up ? Qt::Key_Up : Qt::Key_Down, Qt::ControlModifier);
        const int target = position + (up ? -1 : 1);
        const bool moves = target >= 0 && target < size;
        if (moves) {
            std::swap(expected[static_cast<std::size_t>(position)], expected[static_cast<std::size_t>(target)]);
            ++publications;
        }
        EXPECT_EQ(indexes(subject.value()), expected);
        EXPECT_EQ(indexes(overlay->shown()), expected);
        EXPECT_EQ(published.size(), publications);
        if (!published.empty()) EXPECT_EQ(indexes(published.back()), expected);
        const int place = moves ? target : position;
        QCheckBox* focused = qobject_cast<QCheckBox*>(QApplication::focusWidget());
        ASSERT_NE(focused, nullptr);
        EXPECT_EQ(focused, boxAt(overlay, place));
        EXPECT_EQ(QAccessible::queryAccessibleInterface(focused)->text(QAccessible::Name), names[item]);
    }
}

class ChooserKeyMovesTest : public ::testing::Test {
protected:
    void SetUp() override {
        window = std::make_unique<QWidget>();
        OverlayHost::attach(window.get());
        ASSERT_TRUE(showWindow(window.get(), QSize(1000, 900)));
        QApplication::setActiveWindow(window.get());
    }
    void TearDown() override {
        window.reset();
        test_support::spinFor(std::chrono::milliseconds(1));
    }
    std::unique_ptr<QWidget> window;
};

TEST_F(ChooserKeyMovesTest, TheColumnChooserMovesTheFocusedRowAndTheOwnerKeepsTheOrder) {
    QStringList names;
    std::vector<Model::Description> descriptions;
    for (int i = 0; i < 6; ++i) {
        names << QStringLiteral("Column %1").arg(i);
        descriptions.emplace_back(names.back(), [](const Row&, int) { return QVariant(); });
    }
    auto* model = new Model(std::move(descriptions));
    std::vector<ItemConfigurations> kept;
    auto* table =
        new OrderableTable(model, std::nullopt, [&](const ItemConfigurations& list) { kept.push_back(list); },
                           window.get());
    table->setGeometry(0, 0, 900, 300);
    table->show();
    ASSERT_TRUE(spinUntil([&] { return table->settingsStreamController() != nullptr; }));
    table->displayConfigurationDialog();
    ItemListConfigurationOverlay* overlay = table->configurationOverlay();
    ASSERT_NE(overlay, nullptr);
    ASSERT_TRUE(spinUntil([&] { return boxAt(overlay, 5) != nullptr && boxAt(overlay, 5)->isVisible(); }));
    expectKeyMovesSwapNeighbours(overlay, *table->settingsStreamController(), names, kept, 7);
    // The table shows the columns in the order the keys made.
    const auto shown = ItemConfigurationList::visibleIndexes(table->settingsStreamController()->value());
    ASSERT_EQ(model->columnCount(), 6);
    for (int column = 0; column < 6; ++column) {
        EXPECT_EQ(model->descriptionAt(column), shown[static_cast<std::size_t>(column)]);
    }
}

TEST_F(ChooserKeyMovesTest, TheExportChooserMovesTheFocusedFieldAndTheFileFollowsTheOrder) {
    NotificationService::resetForTesting();
    auto miner = FakeMiner::create(QStringLiteral("127.0.0.71"), MinerTypeEnum::quorrel);
    miner->readings.model = QStringLiteral("S19");
    auto* helper = new ConfigureMinersExportHelper(window.get(), {miner}, std::make_shared<ScriptedFileDialogs>());
    QPointer<ConfigureMinersExportHelper> guard(helper);
    helper->show();
    ItemListConfigurationOverlay* overlay = helper->overlayEntry();
    ASSERT_NE(overlay, nullptr);
    std::vector<ItemConfigurations> published;
    StreamSubscription watch =
        helper->fieldSettings->listen([&](const ItemConfigurations& list) { published.push_back(list); });
    published.clear();  // the current list, handed to a new listener
    expectKeyMovesSwapNeighbours(overlay, *helper->fieldSettings, ConfigureMinersExportHelper::fieldNames(), published,
                                 11);
    // "Model" moved above "IP" by keys puts the model first in every line.
    ItemConfigurations fields = ItemConfigurationList::defaults(26);
    helper->fieldSettings->add(fields);
    ASSERT_TRUE(spinUntil([&] { return indexes(overlay->shown()) == indexes(fields); }));
    boxAt(overlay, 2)->setFocus(Qt::TabFocusReason);  // "Model", after "IP" and "Lock state"
    ASSERT_TRUE(spinUntil([&] { return boxAt(overlay, 2)->hasFocus(); }));
    for (int press = 0; press < 2; ++press) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up, Qt::ControlModifier);
    const QString line = QString::fromUtf8(ConfigureMinersExportHelper::exportText({miner}, helper->fieldSettings->value()));
    EXPECT_TRUE(line.startsWith(QStringLiteral("S19,127.0.0.71,"))) << line.toStdString();
    watch.cancel();
    helper->close();
    NotificationService::resetForTesting();
}

}  // namespace chooser_key_moves
