/*
 * Tests the pool settings page. Opening it through PoolSettingsPage::open pushes it on the
 * navigator and returns a coroutine task, which resolves to a ChangePoolsTarget on Apply and to
 * nullopt on Back. The fixture finds each slot's widgets by object name plus slot number, types
 * into them key by key, and reads the outcome by running the stored task. PoolChangeSlots keeps
 * the slot contents between openings and is reset before each test. The tests check that the slots
 * outlive the page, that one miner's pools are shown over the slots without being stored in them,
 * and that the result is a copy. One test sends the result through the task service to a simulated
 * device and checks the JSON it posts.
 */
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QAction>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <memory>
#include <optional>
#include <vector>

#include "tests/support/page_fixture.h"
#include "toolkit/view/component/secret_line_edit.h"
#include "toolkit/view/pool_settings/change_pools_target.h"
#include "toolkit/view/pool_settings/pool_change_slots.h"
#include "toolkit/view/pool_settings/pool_settings_page.h"

using test_support::runTask;
using test_support::spinUntil;
using namespace widget_test_support;

namespace {

class PoolsPageTest : public page_test::PageFixture {
protected:
    // The slots persist across openings, so they are cleared before the fixture builds the page
    // stack.
    void SetUp() override {
        PoolChangeSlots::resetForTesting();
        PageFixture::SetUp();
    }

    // Stores the page's pending task and returns the page from the top of the navigator;
    // qobject_cast gives null if something else is on top.
    PoolSettingsPage* openPage(int count = 2, const QString& model = QStringLiteral("S19"),
                               std::optional<std::vector<MinerPool>> pools = std::nullopt) {
        // emplace replaces any earlier task, which is how a test reopens the page after Back.
        pending.emplace(PoolSettingsPage::open(navigator, count, model, std::move(pools)));
        return qobject_cast<PoolSettingsPage*>(navigator->top());
    }

    // Runs the pending task to its end. It requires a prior openPage, and it moves the task out,
    // so it is read once per opening.
    std::optional<ChangePoolsTarget> result() { return runTask(std::move(*pending)); }
    // True only while an opened page has neither applied nor gone back; this is used to prove that
    // Apply was refused.
    bool resultPending() const { return pending && !pending->isReady(); }

    // Appends the slot number to the name, e.g. "poolMarker" and 2 give "poolMarker2".
    template <typename T = QWidget>
    static T* child(QWidget* page, const char* name, int slot) {
        return page->findChild<T*>(QLatin1String(name) + QString::number(slot));
    }
    // An empty text means the slot has no validation error.
    static QString error(QWidget* page, int slot) { return child<QLabel>(page, "poolError", slot)->text(); }
    // Selects by visible text; if the text were missing, findText would give -1 and the box would
    // be left with no selection.
    static void choose(QWidget* page, int slot, const QString& action) {
        auto* box = child<QComboBox>(page, "poolMarker", slot);
        box->setCurrentIndex(box->findText(action));
    }
    // Clears the field with select-all and Backspace, then types key by key, so the field's input
    // filter sees every keystroke as a user's would.
    static void type(QWidget* page, const char* name, int slot, const QString& text) {
        auto* field = child<QLineEdit>(page, name, slot);
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Backspace);
        QTest::keyClicks(field, text);
    }
    static void apply(QWidget* page) { click(page->findChild<QPushButton*>(QStringLiteral("poolApply"))); }

    // Empty until the first openPage.
    std::optional<QCoro::Task<std::optional<ChangePoolsTarget>>> pending;
};

// A fresh page shows all three slots as "Leave without changes" with their inputs hidden and no
// errors, and applying it gives skip in every slot.
TEST_F(PoolsPageTest, AFreshStartLeavesAllThreeSlotsUnchanged) {
    auto* page = openPage(2, QStringLiteral("S19"));
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->title(), QStringLiteral("Configure pools"));
    EXPECT_EQ(page->findChild<QLabel*>(QStringLiteral("poolHelp"))->text(),
              QStringLiteral("Use\n - {ip1}, {ip4}, {ip3}, {ip4} patterns to insert digits from miner ip\n - {host} or "
                             "{h} from hostname (Quorrel only)\n - {n} number (from zero)\n - {mac} for MAC address "
                             "(Quorrel only)\nfor worker field"));
    // The button text carries the miner count and model passed to openPage.
    EXPECT_EQ(page->findChild<QPushButton*>(QStringLiteral("poolApply"))->text(),
              QStringLiteral("Configure pools for 2 miners S19"));
    for (int slot = 1; slot <= 3; ++slot) {
        SCOPED_TRACE(slot);
        EXPECT_EQ(child<QLabel>(page, "poolTitle", slot)->text(), QStringLiteral("Pool %1").arg(slot));
        auto* box = child<QComboBox>(page, "poolMarker", slot);
        ASSERT_EQ(box->count(), 3);
        EXPECT_EQ(box->itemText(0), QStringLiteral("Edit"));
        EXPECT_EQ(box->itemText(1), QStringLiteral("Leave without changes"));
        EXPECT_EQ(box->itemText(2), QStringLiteral("Delete"));
        EXPECT_EQ(box->currentText(), QStringLiteral("Leave without changes"));
        EXPECT_FALSE(child(page, "poolInputs", slot)->isVisible());
        EXPECT_EQ(error(page, slot), QString());
    }
    apply(page);
    const auto target = result();
    ASSERT_TRUE(target.has_value());
    for (const auto& change : target->toList()) {
        ASSERT_TRUE(change.has_value());
        EXPECT_EQ(change->marker(), PoolMarker::skip);
    }
}

TEST_F(PoolsPageTest, AnEditedSlotWithATemplateReachesTheDevice) {
    const auto device = sim.addDevice(QStringLiteral("quorrel"));
    const auto miners = discover({device});
    ASSERT_EQ(miners.size(), 1u);
    auto* page = openPage(1, QStringLiteral("S19"));
    choose(page, 1, QStringLiteral("Edit"));
    // Choosing Edit shows the inputs, and the errors then come in order as fields are filled:
    // address, then worker, then password.
    ASSERT_TRUE(spinUntil([&] { return error(page, 1) == QStringLiteral("Address can not be empty"); }));
    EXPECT_TRUE(child(page, "poolInputs", 1)->isVisible());
    type(page, "poolAddress", 1, QStringLiteral("stratum+tcp://127.0.0.1:3333"));
    ASSERT_TRUE(spinUntil([&] { return error(page, 1) == QStringLiteral("Worker can not be empty"); }));
    // The dash and the space are dropped as they are typed, leaving "w{ip4}.{n}", which is 10
    // characters, hence "10/128".
    type(page, "poolWorker", 1, QStringLiteral("w- {ip4}.{n}"));
    EXPECT_EQ(child<QLineEdit>(page, "poolWorker", 1)->text(), QStringLiteral("w{ip4}.{n}"));
    EXPECT_EQ(child<QLabel>(page, "poolWorkerCounter", 1)->text(), QStringLiteral("10/128"));
    ASSERT_TRUE(spinUntil([&] { return error(page, 1) == QStringLiteral("Password can not be empty"); }));
    type(page, "poolPassword", 1, QStringLiteral("x"));
    ASSERT_TRUE(spinUntil([&] { return error(page, 1).isEmpty(); }));
    // Slot 3 set to Delete becomes marker empty, while slot 2 stays skip.
    choose(page, 3, QStringLiteral("Delete"));
    apply(page);
    const auto target = result();
    ASSERT_TRUE(target.has_value());
    EXPECT_EQ(target->pool1.marker(), PoolMarker::edit);
    EXPECT_EQ(target->pool1.worker(), QStringLiteral("w{ip4}.{n}"));
    EXPECT_EQ(target->pool2.marker(), PoolMarker::skip);
    EXPECT_EQ(target->pool3.marker(), PoolMarker::empty);

    // Clearing the log means only the posts made by changePools are counted.
    device->clearLog();
    runTask(service->changePools({device->ip()}, target->toList()), std::chrono::seconds(60));
    std::vector<device_simulator::RequestLogEntry> posts;
    for (const auto& entry : device->log()) {
        if (entry.method == "POST" && entry.path == "/api/v1/settings") posts.push_back(entry);
    }
    ASSERT_EQ(posts.size(), 1u);
    const auto body = nlohmann::json::parse(posts[0].body.toStdString());
    const auto& pools = body["miner"]["pools"];
    ASSERT_EQ(pools.size(), 3u);
    const QString lastOctet = device->addressText().section(QLatin1Char('.'), 3);
    EXPECT_EQ(pools[0]["url"], "stratum+tcp://127.0.0.1:3333");
    EXPECT_EQ(QString::fromStdString(pools[0]["user"].get<std::string>()), QStringLiteral("w") + lastOctet + ".0");
    EXPECT_EQ(pools[0]["pass"], "x");
    // A skipped slot keeps the pool the device already had.
    EXPECT_EQ(pools[1]["url"], "stratum+tcp://backup.invalid:3333");  // left as the device had it
    // A deleted slot is sent with an empty URL.
    EXPECT_EQ(pools[2]["url"], "");
}

TEST_F(PoolsPageTest, ATemplateErrorKeepsThePageOpen) {
    struct Case {
        QString worker;
        QString message;
    };
    // Only the start of each message is compared.
    const std::vector<Case> cases = {
        {QStringLiteral("{foo}"), QStringLiteral("Not supported insertion: {foo}, allowed: ")},
        {QStringLiteral("w{ip1"), QStringLiteral("A lack of \"}\" curly bracket")},
        {QStringLiteral("{ip1}}"), QStringLiteral("Redundant \"}\" curly bracket ")},
    };
    auto* page = openPage();
    choose(page, 2, QStringLiteral("Edit"));
    type(page, "poolAddress", 2, QStringLiteral("stratum+tcp://pool:3333"));
    type(page, "poolPassword", 2, QStringLiteral("x"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.worker.toStdString());
        type(page, "poolWorker", 2, c.worker);
        ASSERT_TRUE(spinUntil([&] { return error(page, 2).startsWith(c.message); }));
        // Apply with an error must not finish the task: after 30 ms it is still pending and the
        // page is still on top.
        apply(page);
        test_support::spinFor(std::chrono::milliseconds(30));
        EXPECT_TRUE(resultPending());
        EXPECT_EQ(navigator->top(), page);
    }
    // Back ends the task with no result.
    click(page->findChild<QWidget*>(QStringLiteral("pageBack")));
    EXPECT_FALSE(result().has_value());
}

TEST_F(PoolsPageTest, TheSlotsOutliveThePageAndOneMinersPoolsAreShownOverThem) {
    auto* page = openPage();
    choose(page, 2, QStringLiteral("Edit"));
    type(page, "poolAddress", 2, QStringLiteral("stratum+tcp://second:1"));
    type(page, "poolWorker", 2, QStringLiteral("w2"));
    // Back without Apply still leaves the typed edits in the slots.
    click(page->findChild<QWidget*>(QStringLiteral("pageBack")));
    EXPECT_FALSE(result().has_value());

    // Several miners: nothing is prefilled; the edits of the last opening are there.
    page = openPage(3, QStringLiteral("S19"));
    // With several miners nothing is prefilled from a miner, and slot 2 shows the edits from the
    // previous opening.
    EXPECT_EQ(child<QComboBox>(page, "poolMarker", 2)->currentText(), QStringLiteral("Edit"));
    EXPECT_EQ(child<QLineEdit>(page, "poolAddress", 2)->text(), QStringLiteral("stratum+tcp://second:1"));
    EXPECT_EQ(child<QLineEdit>(page, "poolWorker", 2)->text(), QStringLiteral("w2"));
    // The password was never typed, so reopening shows its error again.
    ASSERT_TRUE(spinUntil([&] { return error(page, 2) == QStringLiteral("Password can not be empty"); }));
    type(page, "poolPassword", 2, QStringLiteral("x"));
    click(page->findChild<QWidget*>(QStringLiteral("pageBack")));
    EXPECT_FALSE(result().has_value());

    // One miner with one pool: slot 1 takes it as it is, slots 2 and 3 keep theirs.
    page = openPage(1, QStringLiteral("S19"),
                    std::vector<MinerPool>{{QStringLiteral("stratum+tcp://own:3333"), QStringLiteral("acct-w 1"),
                                            QStringLiteral("secret")}});
    // With one miner, its pool fills slot 1 while slot 2 keeps the stored edit, and slot 1's
    // marker is still "Leave without changes".
    EXPECT_EQ(child<QLineEdit>(page, "poolAddress", 1)->text(), QStringLiteral("stratum+tcp://own:3333"));
    EXPECT_EQ(child<QLineEdit>(page, "poolWorker", 1)->text(), QStringLiteral("acct-w 1"));
    EXPECT_EQ(child<QLineEdit>(page, "poolPassword", 1)->text(), QStringLiteral("secret"));
    EXPECT_EQ(child<QLineEdit>(page, "poolAddress", 2)->text(), QStringLiteral("stratum+tcp://second:1"));
    EXPECT_EQ(child<QComboBox>(page, "poolMarker", 1)->currentText(), QStringLiteral("Leave without changes"));
    // Typing keeps the worker read from the miner and filters only what is typed.
    choose(page, 1, QStringLiteral("Edit"));
    auto* worker = child<QLineEdit>(page, "poolWorker", 1);
    worker->setFocus();
    // The cursor goes to the end so the typed text is appended; "-" is filtered out and "x" kept,
    // while the dash and space already read from the miner stay.
    worker->end(false);
    QTest::keyClicks(worker, QStringLiteral("-x"));
    EXPECT_EQ(worker->text(), QStringLiteral("acct-w 1x"));
    // Delete keeps the field texts: the target carries them with marker empty.
    choose(page, 1, QStringLiteral("Delete"));
    apply(page);
    const auto target = result();
    ASSERT_TRUE(target.has_value());
    EXPECT_EQ(target->pool1.marker(), PoolMarker::empty);
    EXPECT_EQ(target->pool1.worker(), QStringLiteral("acct-w 1x"));
    EXPECT_EQ(target->pool1.url(), QStringLiteral("stratum+tcp://own:3333"));
    // The miner's pool was shown, not kept: the slot keeps what was typed.
    EXPECT_TRUE(PoolChangeSlots::slot(1).url().isEmpty());
    EXPECT_EQ(PoolChangeSlots::slot(1).worker(), QStringLiteral("acct-w 1x"));
}

// A miner's pool fills its slot as it is: an empty text of the next miner's
// pool does not leave the previous miner's text (a masked password) behind.
TEST_F(PoolsPageTest, AnEmptyTextOfTheNextMinersPoolClearsThePreviousOne) {
    // The first opening shows this pool, including its masked password, in slot 1.
    const MinerPool previous{QStringLiteral("stratum+tcp://first:3333"), QStringLiteral("first.w"),
                             QStringLiteral("first-secret")};
    struct Case {
        const char* name;
        MinerPool next;
        QString message;  // when applied with "Edit"
    };
    // Each next pool lacks exactly one field, and choosing Edit must show that field's error.
    const std::vector<Case> cases = {
        {"no password", {QStringLiteral("stratum+tcp://second:3333"), QStringLiteral("second.w"), QString()},
         QStringLiteral("Password can not be empty")},
        {"no worker", {QStringLiteral("stratum+tcp://second:3333"), QString(), QStringLiteral("p2")},
         QStringLiteral("Worker can not be empty")},
        {"no url", {QString(), QStringLiteral("second.w"), QStringLiteral("p2")},
         QStringLiteral("Address can not be empty")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from empty slots, so only the two miners' pools are involved.
        PoolChangeSlots::resetForTesting();
        auto* page = openPage(1, QStringLiteral("S19"), std::vector<MinerPool>{previous});
        EXPECT_EQ(child<QLineEdit>(page, "poolPassword", 1)->text(), previous.password);
        click(page->findChild<QWidget*>(QStringLiteral("pageBack")));
        EXPECT_FALSE(result().has_value());

        // The empty field must read empty rather than keep the previous miner's text.
        page = openPage(1, QStringLiteral("S19"), std::vector<MinerPool>{c.next});
        EXPECT_EQ(child<QLineEdit>(page, "poolAddress", 1)->text(), c.next.url);
        EXPECT_EQ(child<QLineEdit>(page, "poolWorker", 1)->text(), c.next.user);
        EXPECT_EQ(child<QLineEdit>(page, "poolPassword", 1)->text(), c.next.password);
        choose(page, 1, QStringLiteral("Edit"));
        ASSERT_TRUE(spinUntil([&] { return error(page, 1) == c.message; }));
        apply(page);  // refused at once: the page stays
        EXPECT_EQ(navigator->top(), page);
        click(page->findChild<QWidget*>(QStringLiteral("pageBack")));
        EXPECT_FALSE(result().has_value());
    }
}

// Changing slot 1 after the result is read must not change the target, which shows the target was
// copied from the slots.
TEST_F(PoolsPageTest, TheResultIsACopyOfTheSlots) {
    auto* page = openPage();
    apply(page);
    const auto target = result();
    ASSERT_TRUE(target.has_value());
    PoolChangeSlots::slot(1).setMarker(PoolMarker::empty);
    PoolChangeSlots::slot(1).setUrl(QStringLiteral("changed"));
    EXPECT_EQ(target->pool1.marker(), PoolMarker::skip);
    EXPECT_EQ(target->pool1.url(), QString());
}

TEST_F(PoolsPageTest, TheWorkerFilterAndThePasswordMask) {
    auto* page = openPage();
    choose(page, 1, QStringLiteral("Edit"));
    auto* worker = child<QLineEdit>(page, "poolWorker", 1);
    struct Case {
        QString typed;
        QString kept;
    };
    // " -" loses both characters; the second text keeps letters, dot, underscore, brackets,
    // backslash, caret, backtick, braces and digits; "w#1@x!" keeps only "w1x".
    const std::vector<Case> cases = {
        {QStringLiteral(" -"), QString()},
        {QStringLiteral("a.B_[\\]^`{ip1}9"), QStringLiteral("a.B_[\\]^`{ip1}9")},
        {QStringLiteral("w#1@x!"), QStringLiteral("w1x")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        worker->clear();
        QTest::keyClicks(worker, c.typed);
        EXPECT_EQ(worker->text(), c.kept);
    }
    worker->clear();
    // Of 130 typed characters only 128 are kept, and the slot already holds all 128 without Apply.
    QTest::keyClicks(worker, QString(130, QLatin1Char('a')));
    EXPECT_EQ(worker->text().size(), 128);
    EXPECT_EQ(child<QLabel>(page, "poolWorkerCounter", 1)->text(), QStringLiteral("128/128"));
    EXPECT_EQ(PoolChangeSlots::slot(1).worker().size(), 128);

    // The reveal action switches the echo mode between Password and Normal on each trigger.
    auto* password = child<SecretLineEdit>(page, "poolPassword", 1);
    ASSERT_NE(password, nullptr);
    EXPECT_EQ(password->echoMode(), QLineEdit::Password);
    password->revealAction()->trigger();
    EXPECT_EQ(password->echoMode(), QLineEdit::Normal);
    password->revealAction()->trigger();
    EXPECT_EQ(password->echoMode(), QLineEdit::Password);
}

}  // namespace
