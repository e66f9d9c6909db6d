#include <QCheckBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>
#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "tests/support/widget_test_support.h"
#include "toolkit/ui/card_places.h"
#include "toolkit/ui/card_places_reserve.h"

namespace {

using test_support::spinUntil;
using widget_test_support::flushPostedEvents;

constexpr QSize kWindow(1280, 800);
constexpr int kMargin = 16;

// A window whose body is a column of rows (margins of 16): a heading, rows
// beside the places, a filler and a field below the places.
class CardPlacesReserveTest : public ::testing::Test {
protected:
    void SetUp() override {
        window = std::make_unique<QWidget>();
        auto* outer = new QVBoxLayout(window.get());
        outer->setContentsMargins(0, 0, 0, 0);
        body = new QWidget(window.get());
        outer->addWidget(body);
        column = new QVBoxLayout(body);
        column->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
        heading = new QWidget(body);
        heading->setFixedHeight(60);
        column->addWidget(heading);
        beside = new QCheckBox(QStringLiteral("Beside the places"), body);
        column->addWidget(beside);
        auto* group = new QWidget(body);
        auto* groupLayout = new QVBoxLayout(group);
        groupLayout->setContentsMargins(0, 0, 0, 0);
        groupField = new QLineEdit(group);
        groupLayout->addWidget(groupField);
        column->addWidget(group);
        auto* row = new QHBoxLayout;
        rowButton = new QPushButton(QStringLiteral("In a row"), body);
        row->addWidget(rowButton, 1);
        column->addLayout(row);
        filler = new QWidget(body);
        filler->setFixedHeight(400);
        column->addWidget(filler);
        below = new QLineEdit(body);
        column->addWidget(below);
        column->addStretch(1);
        reserve = new CardPlacesReserve(body);
        // As the real window: a size of its own, which its content does not grow.
        window->setMinimumSize(640, 480);
        ASSERT_TRUE(widget_test_support::showWindow(window.get(), kWindow));
        settle();
    }

    // Runs the events until no widget of the window moves any more.
    void settle() const {
        std::map<const QWidget*, QRect> last;
        spinUntil([&] {
            flushPostedEvents();
            std::map<const QWidget*, QRect> now;
            for (const QWidget* w : window->findChildren<QWidget*>()) now[w] = inWindow(w);
            const bool same = now == last;
            last = std::move(now);
            return same;
        });
    }

    QRect inWindow(const QWidget* widget) const {
        return QRect(widget->mapTo(window.get(), QPoint()), widget->size());
    }

    QRect places() const { return CardPlaces::rect(window->size()); }

    std::unique_ptr<QWidget> window;
    QWidget* body = nullptr;
    QVBoxLayout* column = nullptr;
    QWidget* heading = nullptr;
    QCheckBox* beside = nullptr;
    QLineEdit* groupField = nullptr;
    QPushButton* rowButton = nullptr;
    QWidget* filler = nullptr;
    QLineEdit* below = nullptr;
    CardPlacesReserve* reserve = nullptr;
};

// Only the rows that meet the places' height give way; the rows below them
// keep the column's whole width.
TEST_F(CardPlacesReserveTest, AColumnNarrowsOnlyTheRowsBesideThePlaces) {
    const int columnRight = kWindow.width() - kMargin - 1;
    for (const QWidget* row : std::initializer_list<const QWidget*>{beside, groupField, rowButton}) {
        SCOPED_TRACE(row->metaObject()->className());
        EXPECT_TRUE(inWindow(row).intersects(QRect(0, places().top(), kWindow.width(), places().height())));
        EXPECT_LT(inWindow(row).right(), places().left());
        EXPECT_GT(inWindow(row).right(), places().left() - kMargin);
    }
    EXPECT_GT(inWindow(below).top(), places().bottom());
    EXPECT_EQ(inWindow(below).right(), columnRight);
    EXPECT_EQ(column->contentsMargins(), QMargins(kMargin, kMargin, kMargin, kMargin));
}

// A row that moves below the places gets its width back, and a width of its
// own is kept.
TEST_F(CardPlacesReserveTest, ARowBelowThePlacesGetsItsOwnWidthBack) {
    const int columnRight = kWindow.width() - kMargin - 1;
    beside->setMaximumWidth(800);
    settle();
    EXPECT_EQ(beside->width(), 800);
    beside->setMaximumWidth(QWIDGETSIZE_MAX);
    settle();
    ASSERT_LT(inWindow(beside).right(), places().left());

    heading->setFixedHeight(places().bottom() + 1);
    filler->setFixedHeight(100);
    settle();
    EXPECT_GT(inWindow(beside).top(), places().bottom());
    EXPECT_EQ(inWindow(beside).right(), columnRight);
    EXPECT_EQ(inWindow(groupField).right(), columnRight);
    EXPECT_EQ(inWindow(rowButton).right(), columnRight);
    EXPECT_EQ(beside->maximumWidth(), QWIDGETSIZE_MAX);
}

// A row that cannot be as narrow as the places leave it starts below them:
// a group of its own alone (the rows after it follow), a row of the column
// with the whole column.
TEST_F(CardPlacesReserveTest, ARowThatCannotNarrowStartsBelowThePlaces) {
    filler->setFixedHeight(100);
    groupField->setMinimumWidth(places().left());
    settle();
    EXPECT_GT(inWindow(groupField).top(), places().bottom());
    EXPECT_GT(inWindow(rowButton).top(), places().bottom());
    EXPECT_LT(inWindow(beside).top(), places().bottom());
    EXPECT_LT(inWindow(beside).right(), places().left());

    groupField->setMinimumWidth(0);
    beside->setMinimumWidth(places().left());
    settle();
    EXPECT_GT(inWindow(beside).top(), places().bottom());
    EXPECT_GT(inWindow(groupField).top(), places().bottom());
}

}  // namespace
