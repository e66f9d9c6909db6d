// The pools page's slots keep what the operator chose and typed, for the
// whole run; the pools of the one selected miner are shown over them but
// never kept, so an opening over several miners never shows a miner's pool
// (its password least of all).

#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "tests/support/page_fixture.h"
#include "toolkit/view/pool_settings/change_pools_target.h"
#include "toolkit/view/pool_settings/pool_change_slots.h"
#include "toolkit/view/pool_settings/pool_settings_page.h"

using test_support::runTask;
using namespace widget_test_support;

namespace pools_slots {

class PoolsSlotsTest : public page_test::PageFixture {
protected:
    void SetUp() override {
        PoolChangeSlots::resetForTesting();
        PageFixture::SetUp();
    }
    void TearDown() override {
        PageFixture::TearDown();
        PoolChangeSlots::resetForTesting();
    }

    QWidget* open(int count, std::optional<std::vector<MinerPool>> pools = std::nullopt) {
        pending.emplace(PoolSettingsPage::open(navigator, count, QStringLiteral("S19"), std::move(pools)));
        return navigator->top();
    }
    void back(QWidget* page) {
        click(page->findChild<QWidget*>(QStringLiteral("pageBack")));
        EXPECT_FALSE(runTask(std::move(*pending)).has_value());
        pending.reset();
    }
    static QLineEdit* field(QWidget* page, const char* name, int slot) {
        return page->findChild<QLineEdit*>(QLatin1String(name) + QString::number(slot));
    }
    static QString marker(QWidget* page, int slot) {
        return page->findChild<QComboBox*>(QStringLiteral("poolMarker%1").arg(slot))->currentText();
    }
    static void choose(QWidget* page, int slot, const QString& action) {
        auto* box = page->findChild<QComboBox*>(QStringLiteral("poolMarker%1").arg(slot));
        box->setCurrentIndex(box->findText(action));
    }
    static void type(QWidget* page, const char* name, int slot, const QString& text) {
        QLineEdit* edit = field(page, name, slot);
        edit->setFocus();
        edit->end(false);
        QTest::keyClicks(edit, text);
    }
    // The three texts of a slot as the page shows them.
    static std::vector<QString> texts(QWidget* page, int slot) {
        return {field(page, "poolAddress", slot)->text(), field(page, "poolWorker", slot)->text(),
                field(page, "poolPassword", slot)->text()};
    }

    std::optional<QCoro::Task<std::optional<ChangePoolsTarget>>> pending;
};

TEST_F(PoolsSlotsTest, AnOpeningOverSeveralMinersShowsOnlyWhatTheOperatorEntered) {
    const std::vector<MinerPool> own{
        {QStringLiteral("stratum+tcp://own:3333"), QStringLiteral("own.w"), QStringLiteral("own-secret")},
        {QStringLiteral("stratum+tcp://own2:3333"), QStringLiteral("own2.w"), QStringLiteral("own2-secret")}};
    const std::vector<QString> nothing{QString(), QString(), QString()};

    // One miner: its pools are shown.
    QWidget* page = open(1, own);
    EXPECT_EQ(texts(page, 1), (std::vector<QString>{own[0].url, own[0].user, own[0].password}));
    EXPECT_EQ(texts(page, 2), (std::vector<QString>{own[1].url, own[1].user, own[1].password}));
    back(page);

    // Several: nothing was entered yet.
    page = open(3);
    for (int slot = 1; slot <= 3; ++slot) {
        SCOPED_TRACE(slot);
        EXPECT_EQ(texts(page, slot), nothing);
        EXPECT_EQ(marker(page, slot), QStringLiteral("Leave without changes"));
    }
    choose(page, 1, QStringLiteral("Edit"));
    type(page, "poolAddress", 2, QStringLiteral("stratum+tcp://typed:1"));
    back(page);

    // One miner again: its pool over slot 1 (with the chosen action), slot 2
    // of a miner with a single pool keeps the typed text; the worker shown
    // is extended by typing.
    page = open(1, std::vector<MinerPool>{own[0]});
    EXPECT_EQ(marker(page, 1), QStringLiteral("Edit"));
    EXPECT_EQ(texts(page, 1), (std::vector<QString>{own[0].url, own[0].user, own[0].password}));
    EXPECT_EQ(field(page, "poolAddress", 2)->text(), QStringLiteral("stratum+tcp://typed:1"));
    type(page, "poolWorker", 1, QStringLiteral("x"));
    back(page);

    // Several: what was chosen and typed, and no text of the miner but the
    // worker the operator typed into.
    page = open(2);
    EXPECT_EQ(marker(page, 1), QStringLiteral("Edit"));
    EXPECT_EQ(texts(page, 1), (std::vector<QString>{QString(), QStringLiteral("own.wx"), QString()}));
    EXPECT_EQ(texts(page, 2), (std::vector<QString>{QStringLiteral("stratum+tcp://typed:1"), QString(), QString()}));
    EXPECT_EQ(texts(page, 3), nothing);
    back(page);

    // The program-wide slots hold the same.
    EXPECT_TRUE(PoolChangeSlots::slot(1).password().isEmpty());
    EXPECT_TRUE(PoolChangeSlots::slot(1).url().isEmpty());
    EXPECT_EQ(PoolChangeSlots::slot(1).worker(), QStringLiteral("own.wx"));
}

// Applying over one miner sends its pools as shown, with the edits; the
// slots keep only the edits.
TEST_F(PoolsSlotsTest, AppliedOverOneMinerTheResultIsWhatThePageShows) {
    const MinerPool own{QStringLiteral("stratum+tcp://own:3333"), QStringLiteral("ownw"), QStringLiteral("s")};
    QWidget* page = open(1, std::vector<MinerPool>{own});
    choose(page, 1, QStringLiteral("Edit"));
    type(page, "poolPassword", 1, QStringLiteral("2"));
    click(page->findChild<QWidget*>(QStringLiteral("poolApply")));
    const auto target = runTask(std::move(*pending));
    pending.reset();
    ASSERT_TRUE(target.has_value());
    EXPECT_EQ(target->pool1.marker(), PoolMarker::edit);
    EXPECT_EQ(target->pool1.url(), own.url);
    EXPECT_EQ(target->pool1.worker(), own.user);
    EXPECT_EQ(target->pool1.password(), QStringLiteral("s2"));
    EXPECT_EQ(PoolChangeSlots::slot(1).marker(), PoolMarker::edit);
    EXPECT_TRUE(PoolChangeSlots::slot(1).url().isEmpty());
    EXPECT_EQ(PoolChangeSlots::slot(1).password(), QStringLiteral("s2"));
}

}  // namespace pools_slots
