/*
 * Drives the network ranges page end to end through the fixture. It covers adding ranges from the
 * input field and the texts it refuses, and the side panel that edits a range's text, description,
 * own timeouts and unlock settings. It also covers deleting behind a yes/no question, ticking and
 * Select ips, a sort racing with new ticks, and export and import through scripted file dialogs.
 * Most tests check both the table model and the record written to the data file.
 */
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QToolButton>

#include "tests/toolkit/network_ranges/network_ranges_fixture.h"
#include "toolkit/screens/common/invalid_timeout_settings_dialog.h"
#include "toolkit_services/services/settings_service/settings_service.h"

using namespace ranges_test;

namespace {

QByteArray fileBytes(const QString& path) {
    QFile file(path);
    // A file that cannot be opened yields an empty array, so the comparison fails instead of
    // reading anything.
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

void writeAll(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    // Truncates any earlier content; a file that cannot be opened marks the test failed.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

}  // namespace

using NetworkRangesScreenTest = NetworkRangesFixture;

TEST_F(NetworkRangesScreenTest, ScanAddsARangeInUseOncePerText) {
    openPage();
    // Before any range exists, the page shows the empty text with its own import button and no
    // Select ips.
    EXPECT_TRUE(find<QLabel>(QStringLiteral("emptyRangesText"))->isVisible());
    EXPECT_EQ(find<QLabel>(QStringLiteral("emptyRangesText"))->text(), "Scan some IPs or ");
    EXPECT_NE(find<QPushButton>(QStringLiteral("importRangesEmpty")), nullptr);
    EXPECT_EQ(find<QPushButton>(QStringLiteral("selectIps")), nullptr);

    typeRange(QStringLiteral("10.0.0.0-255"));
    find<QPushButton>(QStringLiteral("scanButton"))->click();
    ASSERT_TRUE(waitForRows(1));
    EXPECT_TRUE(ticked(0));
    // A range added by Scan is ticked, and with no settings of its own it is stored with null
    // unlock and timeouts.
    EXPECT_EQ(storedRanges(), Json::parse(R"([{"query":"10.0.0.0-255","description":"","isSelected":true,
                                               "unlock":null,"timeouts":null}])"));
    EXPECT_NE(find<QPushButton>(QStringLiteral("selectIps")), nullptr);

    // Return with the same text still in the field must not add a second row; the short spin lets
    // any such addition land before the count.
    QTest::keyClick(find<QLineEdit>(QStringLiteral("rangeInput")), Qt::Key_Return);
    test_support::spinFor(std::chrono::milliseconds(50));
    ASSERT_TRUE(waitForRows(1));
    EXPECT_EQ(find<QLineEdit>(QStringLiteral("rangeInput"))->text(), "10.0.0.0-255");
}

TEST_F(NetworkRangesScreenTest, RefusedTextsShowTheirFailureAndAddNothing) {
    openPage();
    auto* field = find<QLineEdit>(QStringLiteral("rangeInput"));
    struct Case {
        QString typed;
        QString shown;
        QString error;
    };
    const std::vector<Case> cases{
        {"10.0.0.300", "10.0.0.300", "Invalid address: IP address could not contain numbers over 255"},
        {"10.0.0.1:80-70", "10.0.0.1:80-70", "Invalid end-range port"},
        {"10.0.0.1-2-3", "10.0.0.1-2-3", "Invalid IPv4 range"},
        {"1o.0.0.1-2-3", "1.0.0.1-2-3", "Invalid IPv4 range"},
        {"10.0.0.1.5", "10.0.0.1.5", "Invalid IPv4 range"},  // a fifth piece: not read as 10.0.0.1
        {"10.0.0.1.5:80-90", "10.0.0.1.5:80-90", "Invalid IPv4 range"},
        {"10.0.0.0-10.16.0.0", "10.0.0.0-10.16.0.0", "The range holds more than 1048576 addresses"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        typeRange(c.typed);
        EXPECT_EQ(field->text(), c.shown);
        QTest::keyClick(field, Qt::Key_Return);
        auto* error = find<QLabel>(QStringLiteral("rangeInputError"));
        ASSERT_NE(error, nullptr);
        EXPECT_EQ(error->text(), c.error);
        EXPECT_EQ(field->text(), c.shown);
    }
    // A paste keeps only the characters of a range.
    field->clear();
    QApplication::clipboard()->setText(QStringLiteral("rigs: 10.0.0.1 ~ 20!"));
    field->paste();
    EXPECT_EQ(field->text(), ":10.0.0.1~20");
    typeRange(QStringLiteral("10.0.0.0-10.15.255.255"));  // exactly the cap
    find<QPushButton>(QStringLiteral("scanButton"))->click();
    ASSERT_TRUE(waitForRows(1));
    // Once a range is accepted, the error label left by the last refusal is gone.
    EXPECT_EQ(find<QLabel>(QStringLiteral("rangeInputError")), nullptr);
}

TEST_F(NetworkRangesScreenTest, EditingARangeStoresItsNewTextAndOwnTimeouts) {
    seed({NetworkRange(QStringLiteral("10.0.0.1:80-90"), QStringLiteral("rack"), true),
          NetworkRange(QStringLiteral("10.0.0.20"))});
    openPage();
    ASSERT_TRUE(waitForRows(2));
    clickEdit(rowOf(QStringLiteral("10.0.0.1:80-90")));
    ASSERT_NE(panel(), nullptr);
    // selectedRange holds the range being edited while the panel is open, and is emptied after
    // Apply.
    EXPECT_EQ(screen->selectedRange.value().value()->query(), "10.0.0.1:80-90");
    EXPECT_EQ(find<QLabel>(QStringLiteral("editNetworkRangeTitle"))->text(), "Edit 10.0.0.1:80-90");
    EXPECT_EQ(find<QLabel>(QStringLiteral("editRangeHelper"))->text(), "1 address in range");
    EXPECT_EQ(find<QLineEdit>(QStringLiteral("editDescription"))->text(), "rack");

    auto* range = find<QLineEdit>(QStringLiteral("editRange"));
    range->setText(QStringLiteral("10.0.0.5-9"));
    QTest::keyClick(range, Qt::Key_Return);
    EXPECT_EQ(find<QLabel>(QStringLiteral("editRangeHelper"))->text(), "5 addresses in range");
    // Only send file gets a value of its own; the other timeouts stay unset and are stored as
    // null.
    find<QCheckBox>(QStringLiteral("overrideNetworkTimeout"))->click();
    find<QCheckBox>(QStringLiteral("timeoutEnabled_sendFile"))->click();
    auto* sendFile = find<QLineEdit>(QStringLiteral("timeout_sendFile"));
    sendFile->setText(QStringLiteral("300"));
    find<QPushButton>(QStringLiteral("editRangeApply"))->click();
    ASSERT_TRUE(spinUntil([&] { return panel() == nullptr; }));
    ASSERT_TRUE(spinUntil([&] { return rowOf(QStringLiteral("10.0.0.5-9")) >= 0; }));
    EXPECT_FALSE(screen->selectedRange.value().has_value());

    const Json stored = storedRanges();
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[0], Json::parse(R"({"query":"10.0.0.5-9","description":"rack","isSelected":true,"unlock":null,
        "timeouts":{"detectConnection":null,"updateConnection":null,"sendFile":300.0,"send":null,"receive":null}})"));
    // The holder's range length follows the new text.
    EXPECT_EQ(cubit->latestRanges()[0]->length(), 5);
    // The next sort orders it by its new start address.
    cubit->setComparator(&NetworkRangesCubitState::ipRangeAscComparator);
    ASSERT_TRUE(spinUntil([&] { return shownTexts() == std::vector<QString>{"10.0.0.5-9", "10.0.0.20"}; }));
}

TEST_F(NetworkRangesScreenTest, ApplyRefusesABadTextATakenTextAndASendFileAboveTheTaskTimeout) {
    // The defaults supply the task timeout, 550.0 in the refusal below, that the send-file timeout
    // is checked against.
    SettingsService::initialize(AppSettings::defaults());
    seed({NetworkRange(QStringLiteral("10.0.0.1-5")), NetworkRange(QStringLiteral("10.0.0.20"))});
    openPage();
    ASSERT_TRUE(waitForRows(2));
    clickEdit(rowOf(QStringLiteral("10.0.0.20")));
    auto* range = find<QLineEdit>(QStringLiteral("editRange"));
    auto* apply = find<QPushButton>(QStringLiteral("editRangeApply"));

    // Typed, not yet checked: Apply checks it first.
    range->setText(QStringLiteral("10.0.0.1-2-3"));
    apply->click();
    EXPECT_EQ(find<QLabel>(QStringLiteral("editRangeError"))->text(), "Invalid IPv4 range");
    EXPECT_NE(panel(), nullptr);

    range->setText(QStringLiteral("10.0.0.1-5"));
    apply->click();
    EXPECT_EQ(find<QLabel>(QStringLiteral("editRangeError"))->text(), "Another range already has this text");
    EXPECT_NE(panel(), nullptr);

    // The range's own text passes, so only the timeout can refuse this Apply: 600 is above 550.
    range->setText(QStringLiteral("10.0.0.20"));
    find<QCheckBox>(QStringLiteral("overrideNetworkTimeout"))->click();
    find<QCheckBox>(QStringLiteral("timeoutEnabled_sendFile"))->click();
    find<QLineEdit>(QStringLiteral("timeout_sendFile"))->setText(QStringLiteral("600"));
    apply->click();
    auto* refusal = find<InvalidTimeoutSettingsDialog>(QStringLiteral("invalidTimeoutDialog"));
    ASSERT_NE(refusal, nullptr);
    EXPECT_EQ(refusal->findChild<QLabel*>(QStringLiteral("invalidTimeoutText"))->text(),
              "Send file timeout could not be greater than task timeout:\n\nYour current settings is:\n"
              "  Send file timeout: 600.0\n  Isolate task timeout: 550.0");
    // A click inside the refusal, away from its button, leaves it open.
    click(refusal, QPoint(2, 2));  // only its button closes it
    EXPECT_TRUE(refusal->isVisible());
    refusal->findChild<QPushButton*>(QStringLiteral("invalidTimeoutOk"))->click();
    ASSERT_TRUE(spinUntil(
        [&] { return find<InvalidTimeoutSettingsDialog>(QStringLiteral("invalidTimeoutDialog")) == nullptr; }));
    EXPECT_NE(panel(), nullptr);
    // The refused Apply stored nothing: the range still has no timeouts of its own.
    EXPECT_EQ(storedRanges()[1]["timeouts"], nullptr);

    // 550 equals the task timeout and is accepted, so only a larger value is refused.
    find<QLineEdit>(QStringLiteral("timeout_sendFile"))->setText(QStringLiteral("550"));
    apply->click();
    ASSERT_TRUE(spinUntil([&] { return panel() == nullptr; }));
    EXPECT_EQ(storedRanges()[1]["timeouts"]["sendFile"], 550.0);
}

TEST_F(NetworkRangesScreenTest, UntickedOverridesRemoveTheRangesOwnSettings) {
    NetworkTimeoutSettings timeouts;
    timeouts.receive = 3.0;
    // Seeded with its own timeouts and default unlock settings, so both overrides open ticked,
    // with the stored values filled in.
    seed({NetworkRange(QStringLiteral("10.0.0.1"), QString(), true, timeouts, UnlockSettings::defaults())});
    openPage();
    ASSERT_TRUE(waitForRows(1));
    clickEdit(0);
    auto* overrideUnlock = find<QCheckBox>(QStringLiteral("overrideUnlockMethod"));
    auto* overrideTimeouts = find<QCheckBox>(QStringLiteral("overrideNetworkTimeout"));
    EXPECT_TRUE(overrideUnlock->isChecked());
    EXPECT_TRUE(overrideTimeouts->isChecked());
    EXPECT_EQ(find<QLineEdit>(QStringLiteral("timeout_receive"))->text(), "3.0");
    EXPECT_EQ(find<QLineEdit>(QStringLiteral("unlockPassword_quorrel"))->text(), "brisk");
    // Unticking both before Apply stores null for each, rather than keeping the values.
    overrideUnlock->click();
    overrideTimeouts->click();
    find<QPushButton>(QStringLiteral("editRangeApply"))->click();
    ASSERT_TRUE(spinUntil([&] { return panel() == nullptr; }));
    EXPECT_EQ(storedRanges()[0]["unlock"], nullptr);
    EXPECT_EQ(storedRanges()[0]["timeouts"], nullptr);
}

TEST_F(NetworkRangesScreenTest, OneRangesCredentialsNeverReachAnotherRangesPanel) {
    UnlockSettings own;
    own.minersUnlock.insert({MinerTypeEnum::avalon, UnlockMethod::loginPassword("root", "secretA")});
    seed({NetworkRange(QStringLiteral("10.0.0.1"), QString(), false, std::nullopt, own),
          NetworkRange(QStringLiteral("10.0.0.2"))});
    openPage();
    ASSERT_TRUE(waitForRows(2));
    clickEdit(rowOf(QStringLiteral("10.0.0.1")));
    EXPECT_EQ(find<QLineEdit>(QStringLiteral("unlockPassword_avalon"))->text(), "secretA");
    // The panel is modal: a click beside it closes it and reaches no row.
    click(panel(), QPoint(5, 300));
    ASSERT_TRUE(spinUntil([&] { return panel() == nullptr; }));
    clickEdit(rowOf(QStringLiteral("10.0.0.2")));
    ASSERT_NE(panel(), nullptr);
    // The second range has no unlock settings of its own; ticking the override and the method
    // starts with an empty password, not the one shown in the first panel.
    find<QCheckBox>(QStringLiteral("overrideUnlockMethod"))->click();
    find<QCheckBox>(QStringLiteral("unlockEnabled_avalon"))->click();
    EXPECT_EQ(find<QLineEdit>(QStringLiteral("unlockPassword_avalon"))->text(), "");
    EXPECT_EQ(find<QLineEdit>(QStringLiteral("unlockLogin_avalon")), nullptr);  // password kind: no login shown
    // Cancel stores nothing, so the second range's unlock stays null.
    find<QPushButton>(QStringLiteral("editRangeCancel"))->click();
    ASSERT_TRUE(spinUntil([&] { return panel() == nullptr; }));
    EXPECT_EQ(storedRanges()[1]["unlock"], nullptr);
}

TEST_F(NetworkRangesScreenTest, DeleteSelectedDeletesOnlyTheRangesTickedHereAfterYes) {
    seed({NetworkRange(QStringLiteral("10.0.0.1"), QString(), true), NetworkRange(QStringLiteral("10.0.0.2")),
          NetworkRange(QStringLiteral("10.0.0.3"), QString(), true)});
    openPage();
    ASSERT_TRUE(waitForRows(3));
    // Rows 0 and 2 arrive ticked from the store; clicking row 1 ticks it here.
    EXPECT_TRUE(ticked(0));
    EXPECT_FALSE(ticked(1));
    clickUsage(1);
    EXPECT_TRUE(ticked(1));

    find<QPushButton>(QStringLiteral("deleteSelectedRanges"))->click();
    ASSERT_NE(question(), nullptr);
    EXPECT_EQ(question()->message(), "Are you sure you want to delete selected ranges?");
    ASSERT_NE(besideQuestion(), nullptr);
    // A tap beside the question dismisses it without deleting; the spin gives a deletion time to
    // land if one had started.
    click(besideQuestion(), QPoint(2, 2));
    ASSERT_TRUE(spinUntil([&] { return question() == nullptr; }));
    test_support::spinFor(std::chrono::milliseconds(50));
    EXPECT_EQ(model()->items().size(), 3u);

    find<QPushButton>(QStringLiteral("deleteSelectedRanges"))->click();
    question()->findChild<QPushButton*>(QStringLiteral("noButton"))->click();
    test_support::spinFor(std::chrono::milliseconds(50));
    EXPECT_EQ(model()->items().size(), 3u);

    find<QPushButton>(QStringLiteral("deleteSelectedRanges"))->click();
    question()->findChild<QPushButton*>(QStringLiteral("yesButton"))->click();
    ASSERT_TRUE(waitForRows(2));
    EXPECT_EQ(shownTexts(), (std::vector<QString>{"10.0.0.1", "10.0.0.3"}));
    EXPECT_EQ(storedRanges().size(), 2u);
}

TEST_F(NetworkRangesScreenTest, DeleteRangeInThePanelAsksFirst) {
    seed({NetworkRange(QStringLiteral("10.0.0.1")), NetworkRange(QStringLiteral("10.0.0.2"))});
    openPage();
    ASSERT_TRUE(waitForRows(2));
    clickEdit(0);
    find<QPushButton>(QStringLiteral("editRangeDelete"))->click();
    ASSERT_NE(question(), nullptr);
    EXPECT_EQ(question()->message(), "Are you sure you want to delete selected range?");
    // The question is a window of its own; over the panel lies what takes a tap beside it.
    EXPECT_TRUE(question()->isWindow());
    auto* panelFrame = panel()->findChild<QWidget*>(QStringLiteral("editNetworkRangePanel"));
    // Waits until the panel frame lies inside the window before mapping a point over it.
    ASSERT_TRUE(spinUntil([&] { return panelFrame->geometry().right() <= window->width(); }));
    const QPoint overPanel = panelFrame->mapTo(window.get(), QPoint(20, 300));
    ASSERT_NE(besideQuestion(), nullptr);
    // At that point the backdrop, not the panel, takes the click.
    EXPECT_EQ(window->childAt(overPanel), besideQuestion());
    click(besideQuestion(), besideQuestion()->mapFrom(window.get(), overPanel));  // beside the question: no answer
    ASSERT_TRUE(spinUntil([&] { return question() == nullptr; }));
    EXPECT_NE(panel(), nullptr);
    find<QPushButton>(QStringLiteral("editRangeDelete"))->click();
    question()->findChild<QPushButton*>(QStringLiteral("yesButton"))->click();
    ASSERT_TRUE(spinUntil([&] { return panel() == nullptr; }));
    ASSERT_TRUE(waitForRows(1));
    EXPECT_EQ(shownTexts(), std::vector<QString>{"10.0.0.2"});
}

TEST_F(NetworkRangesScreenTest, DeselectAllThenSelectIpsStoresEveryRangeUnusedAndLeaves) {
    seed({NetworkRange(QStringLiteral("10.0.0.1"), QString(), true),
          NetworkRange(QStringLiteral("10.0.0.2"), QString(), true)});
    openPage();
    ASSERT_TRUE(waitForRows(2));
    find<QToolButton>(QStringLiteral("deselectAllRanges"))->click();
    EXPECT_FALSE(ticked(0));
    EXPECT_FALSE(ticked(1));
    find<QPushButton>(QStringLiteral("selectIps"))->click();
    // Select ips leaves the page for the one under it, and the unticked state reaches the store.
    ASSERT_TRUE(spinUntil([&] { return navigator->depth() == 1; }));
    ASSERT_TRUE(spinUntil(
        [&] { return storedRanges()[0]["isSelected"] == false && storedRanges()[1]["isSelected"] == false; }));
}

TEST_F(NetworkRangesScreenTest, TicksFollowTheRangeNotItsText) {
    // Two ranges with the same text (a plain-text import keeps repeats).
    seed({NetworkRange(QStringLiteral("10.0.0.7"), QStringLiteral("first")),
          NetworkRange(QStringLiteral("10.0.0.7"), QStringLiteral("second"))});
    openPage();
    ASSERT_TRUE(waitForRows(2));
    // rowOf would find only the first of the two equal texts, so the row is picked by description.
    int second = model()->items()[0]->description() == "second" ? 0 : 1;
    clickUsage(second);
    EXPECT_TRUE(ticked(second));
    EXPECT_FALSE(ticked(1 - second));
    find<QPushButton>(QStringLiteral("selectIps"))->click();
    ASSERT_TRUE(spinUntil([&] { return navigator->depth() == 1; }));
    const Json stored = storedRanges();
    for (const auto& r : stored) {
        SCOPED_TRACE(r.dump());
        // Only the range described "second" is stored as ticked, though both share one text.
        EXPECT_EQ(r["isSelected"], r["description"] == "second");
    }
}

TEST_F(NetworkRangesScreenTest, AnApplyAfterASortStartedNeverLosesToTheOlderSortedList) {
    seed({NetworkRange(QStringLiteral("10.0.0.2"), QStringLiteral("b")),
          NetworkRange(QStringLiteral("10.0.0.1"), QStringLiteral("a"))});
    openPage();
    ASSERT_TRUE(waitForRows(2));
    // A header click starts a sort; the ticks applied right after must stay.
    auto* header = table()->header();
    click(header->viewport(), widget_test_support::sectionCenter(header, model()->columnOf(3)));
    clickUsage(0);
    clickUsage(1);
    find<QPushButton>(QStringLiteral("selectIps"))->click();
    // Every job, the sort included, has finished before the checks.
    BackgroundJob::waitForAll();
    test_support::spinFor(std::chrono::milliseconds(100));
    ASSERT_EQ(cubit->state().ranges.size(), 2u);
    // Both ticks survive in the holder's state and in the store, so the list sorted from the older
    // state did not replace them.
    for (const auto& r : cubit->state().ranges) EXPECT_TRUE(r->isSelected()) << r->query().toStdString();
    for (const auto& r : storedRanges()) EXPECT_EQ(r["isSelected"], true);
}

TEST_F(NetworkRangesScreenTest, ExportAndImportThroughTheFileDialogs) {
    seed({NetworkRange(QStringLiteral("10.0.0.1-5"), QStringLiteral("   ")),
          NetworkRange(QStringLiteral("10.0.0.9"), QStringLiteral(" rack 2"))});
    openPage();
    ASSERT_TRUE(waitForRows(2));
    // The dialog's answer is queued before the click that opens it.
    dialogs->answer(path(QStringLiteral("ranges.json")));
    find<QPushButton>(QStringLiteral("exportRanges"))->click();
    ASSERT_TRUE(spinUntil([&] { return QFile::exists(path(QStringLiteral("ranges.json"))); }));
    EXPECT_EQ(dialogs->calls.back().title, "Select file to save ip range list");
    // The whitespace-only description "   " is left out of the file, while " rack 2" keeps its
    // leading space; entries use "range" and "descr" keys with four-space indents.
    EXPECT_EQ(
        fileBytes(path(QStringLiteral("ranges.json"))),
        QByteArray("[\n    {\n        \"range\": \"10.0.0.1-5\"\n    },\n    {\n        \"range\": \"10.0.0.9\",\n"
                   "        \"descr\": \" rack 2\"\n    }\n]"));

    writeAll(path(QStringLiteral("import.json")), R"([{"range":"10.0.0.1~5"},{"range":"10.0.0.30","descr":"new"}])");
    dialogs->answer(path(QStringLiteral("import.json")));
    find<QPushButton>(QStringLiteral("importRanges"))->click();
    ASSERT_TRUE(waitForRows(3));
    EXPECT_EQ(dialogs->calls.back().title, "Select file to import ip range list");
    EXPECT_EQ(shownTexts(), (std::vector<QString>{"10.0.0.1-5", "10.0.0.9", "10.0.0.30"}));
    EXPECT_FALSE(ticked(2));

    writeAll(path(QStringLiteral("free.txt")), "rigs 10.0.0.40 and 10.0.0.50-51, not 10.0.0.300");
    dialogs->answer(path(QStringLiteral("free.txt")));
    find<QPushButton>(QStringLiteral("importRanges"))->click();
    ASSERT_TRUE(waitForRows(5));

    dialogs->answer(std::nullopt);  // cancelled: nothing happens
    find<QPushButton>(QStringLiteral("importRanges"))->click();
    // The spin gives any import time to land before the count.
    test_support::spinFor(std::chrono::milliseconds(50));
    EXPECT_EQ(model()->items().size(), 5u);
}
