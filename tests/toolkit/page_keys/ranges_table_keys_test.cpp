// The ranges table from the keyboard: Enter on any cell opens the range's
// panel and never changes its Usage tick; Space does what a click on the
// cell does (ticks a Usage box, opens the panel from the edit icon).

#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>

#include "tests/toolkit/network_ranges/network_ranges_fixture.h"

using namespace ranges_test;

namespace ranges_table_keys {

class RangesTableKeysTest : public NetworkRangesFixture {
protected:
    // Makes the cell current in the focused table and presses the key on it.
    void press(int row, int descriptionIndex, Qt::Key key) {
        OrderableTable* view = table();
        view->setFocus(Qt::TabFocusReason);
        view->setCurrentIndex(cell(row, descriptionIndex));
        QTest::keyClick(view, key);
    }
    void closePanel() {
        if (EditNetworkRange* open = panel()) open->closePanel();
        ASSERT_TRUE(spinUntil([&] { return panel() == nullptr; }));
    }
};

TEST_F(RangesTableKeysTest, EnterOnAnyCellOpensThePanelAndSpaceDoesWhatAClickDoes) {
    seed({NetworkRange(QStringLiteral("10.0.0.1-5"), QStringLiteral("a"), true),
          NetworkRange(QStringLiteral("10.0.1.1"), QStringLiteral("b"), false)});
    openPage();
    ASSERT_TRUE(waitForRows(2));
    QApplication::setActiveWindow(window.get());
    struct Column {
        const char* title;
        int descriptionIndex;
    };
    const Column columns[] = {{"Usage", 0}, {"IP range", 1}, {"Edit", 2}, {"Description", 3}};
    for (const int row : {0, 1}) {
        const QString text = model()->items()[static_cast<std::size_t>(row)]->query();
        for (const Column& column : columns) {
            for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
                SCOPED_TRACE(QStringLiteral("%1 on %2 of %3").arg(key == Qt::Key_Enter ? "Enter" : "Return",
                                                                  QLatin1String(column.title), text)
                                 .toStdString());
                const bool tickBefore = ticked(row);
                press(row, column.descriptionIndex, key);
                ASSERT_TRUE(spinUntil([&] { return panel() != nullptr; }));
                EXPECT_EQ(panel()->range()->query(), text);
                EXPECT_EQ(ticked(row), tickBefore);
                EXPECT_TRUE(screen->selectionStates.value().empty()) << "no tick changed";
                closePanel();
            }
        }
    }

    // Space: a click on the cell.
    const bool tickBefore = ticked(1);
    press(1, 0, Qt::Key_Space);
    EXPECT_EQ(ticked(1), !tickBefore);
    EXPECT_EQ(panel(), nullptr);
    for (const int description : {1, 3}) {
        press(0, description, Qt::Key_Space);  // the panel would open at once
        EXPECT_EQ(panel(), nullptr) << description;
    }
    press(0, 2, Qt::Key_Space);
    ASSERT_TRUE(spinUntil([&] { return panel() != nullptr; }));
    EXPECT_EQ(panel()->range()->query(), QStringLiteral("10.0.0.1-5"));
    closePanel();
}

}  // namespace ranges_table_keys
