/*
 * Tests the pages that the configure page pushes onto the navigator: clone settings, install
 * firmware, pool settings and update firmware. Each test builds its own simulated devices,
 * discovers and opens them, moves ticks to shape the selection, then follows a button onto the
 * pushed page. It checks the page's contents, acts on the page and checks which devices received
 * which POSTs, along with the task history and row errors. `top<Page>()` tells which page is on
 * top, and `clickClone` clicks a row's clone button by geometry because that button is painted by
 * the row delegate.
 */
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QListView>
#include <QToolButton>

#include "tests/toolkit/configure_miners/configure_test_support.h"
#include "toolkit/view/clone_settings/settings_to_clone_screen.h"
#include "toolkit/view/install_firmware/install_firmware_screen.h"
#include "toolkit/view/pool_settings/pool_change_slots.h"
#include "toolkit/view/pool_settings/pool_settings_page.h"
#include "toolkit/view/update_firmware/task_tread_count_cubit.h"
#include "toolkit/view/update_firmware/update_firmware_screen.h"
#include "toolkit_services/models/miners/implementations/quorrel.h"

using namespace configure_test;
using test_support::spinUntil;

namespace {

// Builds a simulator config that sets only the overclock preset of the device's stored settings.
ordered_json withPreset(const char* preset) {
    return {{"records", {{"settings", {{"miner", {{"overclock", {{"preset", preset}}}}}}}}}};
}

class ConfigurePagesTest : public ConfigureMinersTest {
protected:
    // The two resets come before the base SetUp, so static slot and thread-count state left by an
    // earlier test cannot reach this one.
    void SetUp() override {
        PoolChangeSlots::resetForTesting();
        TaskTreadCountCubit::resetForTesting();
        ConfigureMinersTest::SetUp();
    }

    // Clicks the clone button of the miner's row.
    void clickClone(const std::shared_ptr<Miner>& miner) {
        // The clone button is not a widget: its rectangle is computed by the delegate from the
        // row's visual rectangle and clicked at its centre on the viewport.
        QListView* list = page->minerList();
        const QModelIndex index = page->model()->index(rowOf(miner));
        const QRect button = page->rowDelegate()->cloneButtonRect(list->visualRect(index));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, button.center());
    }

    template <typename Page>
    Page* top() const {
        // Null when the top of the navigator is not of type `Page`, which the tests use to wait
        // for a page to open or close.
        return qobject_cast<Page*>(navigator->top());
    }
};

// The source miner is also one of the ticked targets, so it is listed among them and reported as a
// skip rather than sent its own settings.
TEST_F(ConfigurePagesTest, CloneSendsTheChosenSettingsToTheTickedMinersAndSkipsTheConfiguredOnes) {
    // The source, a target with another preset, and an unticked miner.
    const auto devices = std::vector{addDevice("quorrel"), addDevice("quorrel", withPreset("p1")),
                                     addDevice("quorrel", withPreset("p1"))};
    const auto miners = discover(devices);
    ASSERT_EQ(miners.size(), 3u);
    open(miners);
    // Unticks the third miner, leaving the source and the first target ticked.
    clickTick(miners[2]);
    const auto* source = dynamic_cast<const Quorrel*>(miners[0].get());
    ASSERT_NE(source, nullptr);
    // A copy of the source's cached settings, compared at the end to show that cloning did not
    // change them.
    const ordered_json sourceSettings = *source->settings();

    clickClone(miners[0]);
    ASSERT_TRUE(spinUntil([&] { return top<SettingsToCloneScreen>() != nullptr; }));
    auto* clonePage = top<SettingsToCloneScreen>();
    // The target list holds the IP addresses of both ticked miners, source first.
    EXPECT_EQ(clonePage->findChild<QLabel*>("cloneTargetList")->text(), miners[0]->ip() + "\n" + miners[1]->ip());
    // All three devices share one model, so the model warning is not shown.
    EXPECT_EQ(clonePage->findChild<QWidget*>("cloneModelWarning"), nullptr);
    // The settings the page would send; they must be exactly what the target receives.
    const ordered_json chosen = clonePage->result();
    ASSERT_TRUE(chosen.contains("miner"));
    EXPECT_FALSE(chosen["miner"].contains("pools")) << "per-device settings are not cloned";
    QTest::mouseClick(clonePage->findChild<QPushButton*>("cloneButton"), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return navigator->top() == page; }));

    // Waits up to 30 seconds for the clone task to enter the history.
    ASSERT_TRUE(spinUntil([&] { return !tasks->taskHistory().empty(); }, 30s));
    EXPECT_EQ(tasks->taskHistory().back()->name(), QStringLiteral("Clone settings"));
    const auto sent = posts(*devices[1], "/api/v1/settings");
    ASSERT_EQ(sent.size(), 1u);
    // The target's body equals the page's result exactly.
    EXPECT_EQ(ordered_json::parse(sent[0].body.toStdString()), chosen);
    EXPECT_TRUE(posts(*devices[0], "/api/v1/settings").empty()) << "the source is configured already";
    EXPECT_TRUE(posts(*devices[2], "/api/v1/settings").empty()) << "not ticked";
    EXPECT_EQ(*source->settings(), sourceSettings) << "the source's cached settings stay as they were";

    // The source's row shows the skip, in orange; the target's row nothing.
    const QModelIndex sourceRow = page->model()->index(rowOf(miners[0]));
    // The skip text arrives once the task's results reach the model.
    ASSERT_TRUE(spinUntil([&] { return !sourceRow.data(MinerSettingsModel::ErrorTextRole).toString().isEmpty(); }));
    EXPECT_EQ(sourceRow.data(MinerSettingsModel::ErrorTextRole).toString(),
              QStringLiteral("Clone settings: Skipped: Miner is already configured with this settings."));
    EXPECT_TRUE(sourceRow.data(MinerSettingsModel::ErrorIsSkipRole).toBool());
    EXPECT_TRUE(page->model()->index(rowOf(miners[1])).data(MinerSettingsModel::ErrorTextRole).toString().isEmpty());
}

// Cloning needs ticked targets, and a target of another model brings up a warning and leaves the
// overclock settings out.
TEST_F(ConfigurePagesTest, CloneToAnotherModelSaysSoAndNothingWithoutTargets) {
    const auto devices = std::vector{
        addDevice("quorrel"), addDevice("quorrel", {{"records", {{"info", {{"miner", "Antminer S21"}}}}}})};
    const auto miners = discover(devices);
    ASSERT_EQ(miners.size(), 2u);
    ASSERT_NE(miners[0]->model(), miners[1]->model());
    open(miners);

    page->findChild<QToolButton*>("selectNone")->click();
    clickClone(miners[0]);
    widget_test_support::flushPostedEvents();
    // With nothing ticked there are no targets, so clicking clone pushes no page.
    EXPECT_EQ(navigator->top(), page) << "no targets: nothing opens";

    page->findChild<QToolButton*>("selectAll")->click();
    clickClone(miners[0]);
    ASSERT_TRUE(spinUntil([&] { return top<SettingsToCloneScreen>() != nullptr; }));
    auto* clonePage = top<SettingsToCloneScreen>();
    EXPECT_NE(clonePage->findChild<QWidget*>("cloneModelWarning"), nullptr);
    // With a different model among the targets, the clone result leaves out the overclock
    // settings.
    EXPECT_FALSE(clonePage->result()["miner"].contains("overclock"));
    // Back: nothing is cloned.
    QTest::mouseClick(clonePage->findChild<QToolButton*>("pageBack"), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return navigator->top() == page; }));
    // Lets any queued work run before checking that going back started no task.
    widget_test_support::flushPostedEvents();
    EXPECT_TRUE(tasks->taskHistory().empty());
}

// Of the four devices only miners[1] is listed: miners[3] is of the same family but was unticked,
// and the other two are of other families.
TEST_F(ConfigurePagesTest, InstallOpensItsPageWithTheStockAntminersOfTheSelection) {
    const auto devices = std::vector{addDevice("quorrel"), addDevice("antminer"), addDevice("whatsminer"),
                                     addDevice("antminer")};
    const auto miners = discover(devices);
    ASSERT_EQ(miners.size(), 4u);
    open(miners);
    clickTick(miners[3]);
    press("actionInstallFirmware");
    ASSERT_TRUE(spinUntil([&] { return top<InstallFirmwareScreen>() != nullptr; }));
    auto* targets = top<InstallFirmwareScreen>()->findChild<QListView*>("installTargets");
    ASSERT_NE(targets, nullptr);
    // Exactly one install target.
    ASSERT_EQ(targets->model()->rowCount(), 1);
    EXPECT_EQ(targets->model()->index(0, 0).data().toString(), miners[1]->ip());
}

// The pool page fills its slots from the selection only when exactly one miner is ticked; with
// more, the slots start empty and only the edited slot is applied.
TEST_F(ConfigurePagesTest, ChangePoolsPrefillsFromTheOnlySelectedMinerAndSendsTheSlotsToTheTickedOnes) {
    const auto devices = std::vector{addDevice("quorrel"), addDevice("quorrel"), addDevice("quorrel")};
    const auto miners = discover(devices);
    ASSERT_EQ(miners.size(), 3u);
    open(miners);
    {
        SCOPED_TRACE("one miner ticked: its pools are shown in the slots; back changes nothing");
        // Unticks everything, then the click ticks only the first miner.
        page->findChild<QToolButton*>("selectNone")->click();
        clickTick(miners[0]);
        press("actionChangePools");
        ASSERT_TRUE(spinUntil([&] { return top<PoolSettingsPage>() != nullptr; }));
        // Slots 1 and 3 show the first and third pools configured on the simulated device.
        EXPECT_EQ(top<PoolSettingsPage>()->findChild<QLineEdit*>("poolAddress1")->text(),
                  QStringLiteral("stratum+tcp://pool.invalid:3333"));
        EXPECT_EQ(top<PoolSettingsPage>()->findChild<QLineEdit*>("poolAddress3")->text(),
                  QStringLiteral("stratum+tcp://spare.invalid:3333"));
        EXPECT_EQ(top<PoolSettingsPage>()->findChild<QPushButton*>("poolApply")->text(),
                  QStringLiteral("Configure pools for 1 miners Antminer S19j Pro"));
        QTest::mouseClick(top<PoolSettingsPage>()->findChild<QToolButton*>("pageBack"), Qt::LeftButton);
        ASSERT_TRUE(spinUntil([&] { return navigator->top() == page; }));
    }
    {
        // Adding a tick on miners[1] leaves miners 0 and 1 ticked, with miners[2] still unticked.
        SCOPED_TRACE("two miners ticked: nothing of the one miner's pools; slot 1 edited goes to both");
        clickTick(miners[1]);
        press("actionChangePools");
        ASSERT_TRUE(spinUntil([&] { return top<PoolSettingsPage>() != nullptr; }));
        auto* pools = top<PoolSettingsPage>();
        // The shared slot store is empty too, not just the edit field.
        EXPECT_TRUE(PoolChangeSlots::slot(1).url().isEmpty());
        for (const char* name : {"poolAddress1", "poolPassword1", "poolAddress3"}) {
            EXPECT_TRUE(pools->findChild<QLineEdit*>(name)->text().isEmpty()) << name;
        }
        // Index 0 of the slot's marker is the "Edit" mode, so slot 1's fields are applied as
        // typed.
        pools->findChild<QComboBox*>("poolMarker1")->setCurrentIndex(0);  // "Edit"
        pools->findChild<QLineEdit*>("poolAddress1")->setText("stratum+tcp://new.invalid:4444");
        // The worker name holds the `{ip4}` placeholder, which is filled in per device.
        pools->findChild<QLineEdit*>("poolWorker1")->setText("rig{ip4}");
        pools->findChild<QLineEdit*>("poolPassword1")->setText("x");
        QTest::mouseClick(pools->findChild<QPushButton*>("poolApply"), Qt::LeftButton);
        ASSERT_TRUE(spinUntil([&] { return navigator->top() == page; }));
        // Waits up to 30 seconds for the pool task to appear in the history before reading the
        // logs.
        ASSERT_TRUE(spinUntil([&] { return !tasks->taskHistory().empty(); }, 30s));
        for (int i = 0; i < 2; ++i) {
            SCOPED_TRACE(i);
            const auto sent = posts(*devices[i], "/api/v1/settings");
            ASSERT_EQ(sent.size(), 1u);
            const auto body = ordered_json::parse(sent[0].body.toStdString());
            // The fourth dot-separated field of the device's address; for an address ending in
            // ".7" it is "7", so the expected user is "rig7".
            const std::string lastOctet = devices[i]->addressText().section('.', 3).toStdString();
            EXPECT_EQ(body["miner"]["pools"][0]["url"], "stratum+tcp://new.invalid:4444");
            EXPECT_EQ(body["miner"]["pools"][0]["user"], "rig" + lastOctet);
            // Slot 2 was not edited, so the device's own second pool goes out unchanged.
            EXPECT_EQ(body["miner"]["pools"][1]["url"], "stratum+tcp://backup.invalid:3333") << "left unchanged";
        }
        // The unticked miner is not sent anything.
        EXPECT_TRUE(posts(*devices[2], "/api/v1/settings").empty());
    }
}

// Writes a firmware archive to a temporary folder, answers the scripted file dialog with it, and
// checks that the upload reaches only the ticked miners.
TEST_F(ConfigurePagesTest, UpdateFirmwareUploadsTheArchiveToTheTickedMiners) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString archive = dir.filePath(QStringLiteral("fw.tar.gz"));
    {
        QFile file(archive);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Any 4096 bytes will do; only the file name is checked on the device.
        file.write(QByteArray(4096, 'f'));
    }
    const auto devices = std::vector{addDevice("quorrel"), addDevice("quorrel"), addDevice("quorrel")};
    const auto miners = discover(devices);
    ASSERT_EQ(miners.size(), 3u);
    open(miners);
    // Unticks the second miner, leaving miners 0 and 2 ticked.
    clickTick(miners[1]);
    press("actionUpdateFirmware");
    ASSERT_TRUE(spinUntil([&] { return top<UpdateFirmwareScreen>() != nullptr; }));
    auto* update = top<UpdateFirmwareScreen>();
    EXPECT_EQ(update->findChild<QPushButton*>("updateFirmwareButton")->text(),
              QStringLiteral("Update firmware for 2 miners Antminer S19j Pro"));
    // The scripted dialog returns this path to the next file picker that asks.
    fileDialogs->answer(archive);
    // Runs the page's file pick to completion, which consumes the scripted answer.
    test_support::runTask(update->pickFirmWareFile());
    // The picker was opened exactly once, with a title naming the model.
    ASSERT_EQ(fileDialogs->calls.size(), 1u);
    EXPECT_EQ(fileDialogs->calls[0].title, QStringLiteral("Select Antminer S19j Pro firmware archive"));
    QTest::mouseClick(update->findChild<QPushButton*>("updateFirmwareButton"), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return navigator->top() == page; }));
    // The uploads run after the page closes, so the test waits up to 30 seconds for both ticked
    // devices to log one.
    ASSERT_TRUE(spinUntil([&] {
        return !posts(*devices[0], "/api/v1/firmware/update").empty() &&
               !posts(*devices[2], "/api/v1/firmware/update").empty();
    }, 30s));
    EXPECT_TRUE(posts(*devices[1], "/api/v1/firmware/update").empty());
    // The simulator records the uploaded file's name in its state.
    EXPECT_EQ(devices[0]->state()["firmware"]["filename"], "fw.tar.gz");
}

}  // namespace
