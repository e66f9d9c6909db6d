/*
 * Runs the bulk actions of the miner configure page against three simulated quorrel devices and
 * checks what each device was sent. SetUp unticks the third miner, so every action should reach
 * devices 0 and 1 and never device 2; `devices[i]` and `miners[i]` name the same unit because
 * `discover` returns miners in device order. Confirmation dialogs go through `pressAndConfirm`,
 * and `nextHistoryEntry` waits on the task service's history before each test reads the POSTs
 * logged by the simulator. Other tests cover the key and password dialogs, pressing buttons with
 * an empty effective selection, the install notice, and per-row error text taken from the last
 * task.
 */
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QToolButton>

#include "tests/toolkit/configure_miners/configure_test_support.h"
#include "toolkit/view/dialog/app_dialog.h"

using namespace configure_test;
using namespace dialog_test;
using test_support::spinUntil;

namespace {

// The key typed into both API key dialogs, which must come back verbatim in the `key` field of the
// request bodies.
const QString kKey = QStringLiteral("abcdefghABCDEFGH01234567ijklmnop");

// Three unlocked QuorrelOS miners on the page; the third, whose firmware
// differs, is unticked.
class ConfigureActionsTest : public ConfigureMinersTest {
protected:
    void SetUp() override {
        ConfigureMinersTest::SetUp();
        // The third device gets a different `fw_version`, so the firmware filter of the
        // empty-selection test can hide it while leaving the first two in view.
        devices = {addDevice("quorrel"), addDevice("quorrel"),
                   addDevice("quorrel", {{"records", {{"info", {{"fw_version", "2024.07.0"}}}}}})};
        miners = discover(devices);
        ASSERT_EQ(miners.size(), 3u);
        for (const auto& miner : miners) ASSERT_TRUE(miner->unlocked());
        open(miners);
        // The page starts with every miner ticked, so this single click unticks the third one; the
        // dialog messages below say "2 miners" because of it.
        clickTick(miners[2]);
        // The click takes effect through the event loop, so the test spins until the selection
        // state shows it rather than checking at once.
        ASSERT_TRUE(spinUntil([&] { return !page->selection().state().isSelected(*miners[2]); }));
    }

    // Presses the button and answers the confirmation; its title and message.
    std::pair<QString, QString> pressAndConfirm(const QString& button, const QString& answer) {
        // The title and message are read before the answer is clicked, because the click closes
        // the dialog.
        press(button);
        QDialog* dialog = waitForDialog(QStringLiteral("dialogConfirm"));
        // A sentinel pair instead of an early ASSERT, so a missing dialog shows up as a readable
        // mismatch in the caller's EXPECT_EQ.
        if (dialog == nullptr) return {QStringLiteral("<no dialog>"), QString()};
        const std::pair<QString, QString> texts{labelText(dialog, "dialogTitle"), labelText(dialog, "dialogContent")};
        clickButton(dialog, answer);
        // Waiting for the dialog to go keeps the next press from finding this closing dialog
        // instead of a new one.
        spinUntil([&] { return shownDialog(QStringLiteral("dialogConfirm")) == nullptr; });
        return texts;
    }

    // Waits for a new entry of the history, and gives its name.
    QString nextHistoryEntry(std::size_t before) {
        // History is compared by size, so the caller passes the size taken before the action; the
        // wait is up to 30 seconds.
        spinUntil([&] { return tasks->taskHistory().size() > before; }, 30s);
        return tasks->taskHistory().size() > before ? tasks->taskHistory().back()->name() : QStringLiteral("<none>");
    }

    // Filled in SetUp, in the same order as `miners`.
    std::vector<std::shared_ptr<SimulatedDevice>> devices;
    std::vector<std::shared_ptr<Miner>> miners;
};

// Each action is pressed twice, first cancelled and then confirmed, so one case shows both that
// the confirmation texts match the table and that only the confirmed press reaches the devices.
TEST_F(ConfigureActionsTest, ConfirmedOperationsReachOnlyTheTickedMiners) {
    struct Case {
        const char* button;
        const char* title;
        const char* message;
        QByteArray path;
        // A null body leaves the request body unchecked; only the two find-miner cases compare it,
        // since they share one path and differ by body alone.
        const char* body;  // the request body, or nullptr for any
    };
    const std::vector<Case> cases = {
        {"actionRemoveFirmware", "Remove firmware", "Remove firmware for 2 miners?", "/api/v1/firmware/remove",
         nullptr},
        {"actionPause", "Mining pause", "Pause mining for 2 miners?", "/api/v1/mining/stop", nullptr},
        {"actionResume", "Mining resume", "Resume mining for 2 miners?", "/api/v1/mining/start", nullptr},
        {"actionRestart", "Mining restart", "Restart mining for 2 miners?", "/api/v1/mining/restart", nullptr},
        {"actionReboot", "Reboot miner", "Reboot 2 miners?", "/api/v1/system/reboot", nullptr},
        {"actionFindMinerStart", "Enable find miner", "Find 2 miners?", "/api/v1/find-miner", R"({"on":true})"},
        {"actionFindMinerStop", "Disable find miner", "Stop finding 2 miners?", "/api/v1/find-miner",
         R"({"on":false})"},
        {"actionResetAutotune", "Reset autotune",
         "Are you sure you want ot reset autotune profiles on 2 miners?", "/api/v1/autotune/reset-all", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        // Logs are cleared per case so that the POST counts below see only this action's requests.
        for (const auto& device : devices) device->clearLog();
        const std::size_t before = tasks->taskHistory().size();

        const auto cancelled = pressAndConfirm(c.button, QStringLiteral("dialogCancel"));
        EXPECT_EQ(cancelled.first, QString::fromUtf8(c.title));
        EXPECT_EQ(cancelled.second, QString::fromUtf8(c.message));
        // The confirmed press must show the same title and message as the cancelled one.
        EXPECT_EQ(pressAndConfirm(c.button, QStringLiteral("dialogOk")), cancelled);

        // Waits until the confirmed action has entered the history; the returned name is not
        // checked.
        nextHistoryEntry(before);
        // Exactly one new entry: with two presses made, a second entry would mean the cancelled
        // confirmation had also started a task.
        EXPECT_EQ(tasks->taskHistory().size(), before + 1) << "a cancelled confirmation starts nothing";
        // Devices 0 and 1 are the ticked miners and must each get the request once.
        for (int i = 0; i < 2; ++i) {
            const auto sent = posts(*devices[i], c.path);
            ASSERT_EQ(sent.size(), 1u) << "device " << i;
            if (c.body) EXPECT_EQ(sent[0].body, QByteArray(c.body));
        }
        // The unticked third device must get nothing on that path.
        EXPECT_TRUE(posts(*devices[2], c.path).empty());
    }
}

// Each block opens one dialog, fills it and checks the request bodies; the blocks run in order
// because the remove block waits for the second history entry.
TEST_F(ConfigureActionsTest, PasswordAndApiKeyDialogsSendWhatWasTyped) {
    {
        SCOPED_TRACE("add key");
        press("actionAddApiKey");
        QDialog* dialog = waitForDialog(QStringLiteral("dialogAddApiKey"));
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(labelText(dialog, "dialogTitle"), QStringLiteral("Add Api Key for 2 miners\nAntminer S19j Pro"));
        type(dialog, "apiKeyInput", kKey);
        // The description is typed with surrounding spaces, while the body below expects it
        // trimmed to "rig key".
        type(dialog, "descriptionInput", " rig key ");
        clickButton(dialog, "dialogOk");
        // The task (with the unlock by the new key that follows it) ends before the next one starts.
        ASSERT_FALSE(nextHistoryEntry(0).isEmpty());
        ASSERT_EQ(posts(*devices[1], "/api/v1/apikeys").size(), 1u);
        ASSERT_EQ(posts(*devices[0], "/api/v1/apikeys").size(), 1u);
        const auto body = ordered_json::parse(posts(*devices[0], "/api/v1/apikeys")[0].body.toStdString());
        // The sent body holds exactly the trimmed description and the key.
        EXPECT_EQ(body, (ordered_json{{"description", "rig key"}, {"key", kKey.toStdString()}}));
        EXPECT_TRUE(posts(*devices[2], "/api/v1/apikeys").empty());
    }
    {
        SCOPED_TRACE("remove key");
        press("actionRemoveApiKey");
        QDialog* dialog = waitForDialog(QStringLiteral("dialogRemoveApiKey"));
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(labelText(dialog, "dialogTitle"), QStringLiteral("Remove Api Key for 2 miners\nAntminer S19j Pro"));
        type(dialog, "apiKeyInput", kKey);
        clickButton(dialog, "dialogOk");
        // Index 1 because the add-key task from the block above is already entry 0.
        ASSERT_FALSE(nextHistoryEntry(1).isEmpty());
        ASSERT_EQ(posts(*devices[0], "/api/v1/apikeys/delete").size(), 1u);
        ASSERT_EQ(posts(*devices[1], "/api/v1/apikeys/delete").size(), 1u);
        const auto body = ordered_json::parse(posts(*devices[1], "/api/v1/apikeys/delete")[0].body.toStdString());
        EXPECT_EQ(body, (ordered_json{{"key", kKey.toStdString()}}));
        EXPECT_TRUE(posts(*devices[2], "/api/v1/apikeys/delete").empty());
    }
    {
        SCOPED_TRACE("change password: current first, then the new one");
        press("actionChangePassword");
        QDialog* dialog = waitForDialog(QStringLiteral("dialogPasswordChange"));
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(labelText(dialog, "dialogTitle"), QStringLiteral("Change password for 2 miners\nAntminer S19j Pro"));
        type(dialog, "currentPasswordInput", "brisk");
        type(dialog, "newPasswordInput", "steady");
        type(dialog, "repeatPasswordInput", "steady");
        // Return on the repeat field submits the dialog without pressing its OK button.
        QTest::keyClick(input(dialog, "repeatPasswordInput"), Qt::Key_Return);
        // The change is checked on the simulated devices' state rather than the request log,
        // waiting up to 30 seconds for both ticked devices to hold the new password.
        ASSERT_TRUE(spinUntil([&] {
            return devices[0]->state()["password"] == "steady" && devices[1]->state()["password"] == "steady";
        }, 30s));
        // The unticked device keeps the password that was typed as the current one.
        EXPECT_EQ(devices[2]->state()["password"], "brisk");
    }
}

// Presses every action button while no visible miner is ticked and expects nothing to reach the
// devices, apart from the notice of the install button.
TEST_F(ConfigureActionsTest, NothingHappensOnAnEmptySelectionButTheInstallNotice) {
    const char* buttons[] = {"actionUpdateFirmware", "actionInstallFirmware", "actionRemoveFirmware",
                             "actionChangePassword", "actionAddApiKey",       "actionRemoveApiKey",
                             "actionChangePools",    "actionPause",           "actionResume",
                             "actionRestart",        "actionReboot",          "actionFindMinerStart",
                             "actionFindMinerStop",  "actionResetAutotune"};
    // Runs through all the buttons once; it is used for both selection states below.
    auto pressAll = [&] {
        for (const char* button : buttons) {
            SCOPED_TRACE(button);
            press(button);
            // Lets any page push or dialog queued by the press happen before the checks look for
            // it.
            widget_test_support::flushPostedEvents();
            // No action may push a page over the configure page.
            EXPECT_EQ(navigator->top(), page) << "no page opens";
            QDialog* dialog = anyShownDialog();
            // The install button is the one exception: it shows its notice, which is closed and
            // waited out before the next press.
            if (QString::fromLatin1(button) == QLatin1String("actionInstallFirmware")) {
                ASSERT_NE(dialog, nullptr);
                EXPECT_EQ(dialog->objectName(), QStringLiteral("dialogCantInstall"));
                EXPECT_EQ(labelText(dialog, "dialogTitle"), QStringLiteral("Can't install software"));
                clickButton(dialog, "dialogClose");
                spinUntil([&] { return anyShownDialog() == nullptr; });
            } else {
                EXPECT_EQ(dialog, nullptr) << (dialog ? dialog->objectName().toStdString() : std::string());
                // A stray dialog is rejected so that it cannot stand in the way of the next
                // button.
                if (dialog) dialog->reject();
            }
        }
        widget_test_support::flushPostedEvents();
    };
    {
        SCOPED_TRACE("nothing ticked");
        // Unticks every miner.
        page->findChild<QToolButton*>("selectNone")->click();
        pressAll();
    }
    {
        SCOPED_TRACE("the ticked miners hidden by a filter");
        // Ticks all three, then the two clicks untick miners 0 and 1, leaving only the third
        // ticked.
        page->findChild<QToolButton*>("selectAll")->click();
        clickTick(miners[0]);
        clickTick(miners[1]);
        // Before any filter all rows are in view, so the selected filtered miners are exactly the
        // third one.
        ASSERT_TRUE(spinUntil([&] { return page->selection().state().selectedFilteredMiners() ==
                                           std::vector<std::shared_ptr<Miner>>{miners[2]}; }));
        auto* firmware = page->findChild<QComboBox*>("filterFirmware");
        // Item 0 is the "any" entry, so item 1 is the first firmware value, the one shared by
        // miners 0 and 1.
        ASSERT_EQ(firmware->itemText(1), QStringLiteral("2024.06.1"));
        // With this filter only the two unticked miners remain in view, so the ticked third one is
        // hidden.
        firmware->setCurrentIndex(1);  // the two unticked miners only
        ASSERT_TRUE(spinUntil([&] { return page->model()->rowCount() == 2; }));
        pressAll();
    }
    // Neither pass may have started a task.
    EXPECT_TRUE(tasks->taskHistory().empty());
    for (const auto& device : devices) {
        // Every request still in the logs (they were cleared by `discover`) must be a GET:
        // `rfind("GET ", 0)` is 0 only when the entry starts with "GET ".
        for (const auto& request : requests(*device)) EXPECT_EQ(request.rfind("GET ", 0), 0u) << request;
    }
}

// The fleet holds only quorrel miners, so pressing install finds no stock miner and shows the
// notice instead of a page.
TEST_F(ConfigureActionsTest, InstallWithoutStockAntminersShowsTheNotice) {
    press("actionInstallFirmware");
    QDialog* dialog = waitForDialog(QStringLiteral("dialogCantInstall"));
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(labelText(dialog, "dialogTitle"), QStringLiteral("Can't install software"));
    EXPECT_EQ(labelText(dialog, "dialogContent"),
              QStringLiteral("No stock Antminers selected.\n"
                             "Please make sure there are some stock miners in selection"));
    auto* appDialog = qobject_cast<AppDialog*>(dialog);
    // The notice offers exactly one button, labelled "Cancel".
    ASSERT_EQ(appDialog->buttons().size(), 1u);
    EXPECT_EQ(appDialog->buttons()[0]->text(), QStringLiteral("Cancel"));
    clickButton(dialog, "dialogClose");
    EXPECT_TRUE(spinUntil([&] { return shownDialog(QStringLiteral("dialogCantInstall")) == nullptr; }));
}

// A reboot that fails on one device leaves its error text on that row only, and the next task in
// the history replaces it.
TEST_F(ConfigureActionsTest, RowsShowTheErrorsOfTheLastMinersTask) {
    // The fault makes device 1 answer the reboot POST with an error status.
    devices[1]->addFault(device_simulator::FaultRule::make(device_simulator::FaultRule::errorStatus,
                                                           "/api/v1/system/reboot", "POST"));
    // Ticks all three miners again, so the reboot reaches each of them.
    page->findChild<QToolButton*>("selectAll")->click();
    pressAndConfirm("actionReboot", "dialogOk");
    ASSERT_EQ(nextHistoryEntry(0), QStringLiteral("Reboot"));
    // Reads a row's error text through the model role that the row delegate is given.
    const auto error = [&](int i) {
        return page->model()->index(rowOf(miners[i])).data(MinerSettingsModel::ErrorTextRole).toString();
    };
    // The error appears once the task's results reach the model, so the test spins for it.
    EXPECT_TRUE(spinUntil([&] { return !error(1).isEmpty(); }));
    EXPECT_TRUE(error(1).startsWith(QStringLiteral("Reboot: "))) << error(1).toStdString();
    // A failed request is reported as an error, not as a skip.
    EXPECT_FALSE(page->model()->index(rowOf(miners[1])).data(MinerSettingsModel::ErrorIsSkipRole).toBool());
    EXPECT_TRUE(error(0).isEmpty());
    EXPECT_TRUE(error(2).isEmpty());

    // The refresh enters the history too and its (empty) errors replace the row's.
    page->findChild<QToolButton*>("refreshButton")->click();
    // The refresh is entry 1 after the reboot at entry 0.
    EXPECT_EQ(nextHistoryEntry(1), QStringLiteral("Update statistics"));
    EXPECT_TRUE(spinUntil([&] { return error(1).isEmpty(); }));
}

}  // namespace
