#include <QLabel>
#include <QListView>
#include <QToolButton>

#include "tests/toolkit/configure_miners/configure_test_support.h"
#include "toolkit/view/clone_settings/settings_to_clone_screen.h"
#include "toolkit/view/install_firmware/install_firmware_screen.h"
#include "toolkit_services/models/miners/implementations/quorrel.h"

using namespace configure_test;
using test_support::spinUntil;

namespace {

ordered_json withPreset(const char* preset) {
    return {{"records", {{"settings", {{"miner", {{"overclock", {{"preset", preset}}}}}}}}}};
}

class ConfigurePagesTest : public ConfigureMinersTest {
protected:
    // Clicks the clone button of the miner's row.
    void clickClone(const std::shared_ptr<Miner>& miner) {
        QListView* list = page->minerList();
        const QModelIndex index = page->model()->index(rowOf(miner));
        const QRect button = MinerSettingsDelegate::cloneButtonRect(list->visualRect(index));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, button.center());
    }

    template <typename Page>
    Page* top() const {
        return qobject_cast<Page*>(navigator->top());
    }
};

TEST_F(ConfigurePagesTest, CloneSendsTheChosenSettingsToTheTickedMinersAndSkipsTheConfiguredOnes) {
    // The source, a target with another preset, and an unticked miner.
    const auto devices = std::vector{addDevice("quorrel"), addDevice("quorrel", withPreset("p1")),
                                     addDevice("quorrel", withPreset("p1"))};
    const auto miners = discover(devices);
    ASSERT_EQ(miners.size(), 3u);
    open(miners);
    clickTick(miners[2]);
    const auto* source = dynamic_cast<const Quorrel*>(miners[0].get());
    ASSERT_NE(source, nullptr);
    const ordered_json sourceSettings = *source->settings();

    clickClone(miners[0]);
    ASSERT_TRUE(spinUntil([&] { return top<SettingsToCloneScreen>() != nullptr; }));
    auto* clonePage = top<SettingsToCloneScreen>();
    EXPECT_EQ(clonePage->findChild<QLabel*>("cloneTargetList")->text(), miners[0]->ip() + "\n" + miners[1]->ip());
    EXPECT_EQ(clonePage->findChild<QWidget*>("cloneModelWarning"), nullptr);
    const ordered_json chosen = clonePage->result();
    ASSERT_TRUE(chosen.contains("miner"));
    EXPECT_FALSE(chosen["miner"].contains("pools")) << "per-device settings are not cloned";
    QTest::mouseClick(clonePage->findChild<QPushButton*>("cloneButton"), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return navigator->top() == page; }));

    ASSERT_TRUE(spinUntil([&] { return !tasks->taskHistory().empty(); }, 30s));
    EXPECT_EQ(tasks->taskHistory().back()->name(), QStringLiteral("Clone settings"));
    const auto sent = posts(*devices[1], "/api/v1/settings");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(ordered_json::parse(sent[0].body.toStdString()), chosen);
    EXPECT_TRUE(posts(*devices[0], "/api/v1/settings").empty()) << "the source is configured already";
    EXPECT_TRUE(posts(*devices[2], "/api/v1/settings").empty()) << "not ticked";
    EXPECT_EQ(*source->settings(), sourceSettings) << "the source's cached settings stay as they were";

    // The source's row shows the skip, in orange; the target's row nothing.
    const QModelIndex sourceRow = page->model()->index(rowOf(miners[0]));
    ASSERT_TRUE(spinUntil([&] { return !sourceRow.data(MinerSettingsModel::ErrorTextRole).toString().isEmpty(); }));
    EXPECT_EQ(sourceRow.data(MinerSettingsModel::ErrorTextRole).toString(),
              QStringLiteral("Clone settings: Skipped: Miner is already configured with this settings."));
    EXPECT_TRUE(sourceRow.data(MinerSettingsModel::ErrorIsSkipRole).toBool());
    EXPECT_TRUE(page->model()->index(rowOf(miners[1])).data(MinerSettingsModel::ErrorTextRole).toString().isEmpty());
}

TEST_F(ConfigurePagesTest, CloneToAnotherModelSaysSoAndNothingWithoutTargets) {
    const auto devices = std::vector{
        addDevice("quorrel"), addDevice("quorrel", {{"records", {{"info", {{"miner", "Antminer S21"}}}}}})};
    const auto miners = discover(devices);
    ASSERT_EQ(miners.size(), 2u);
    ASSERT_NE(miners[0]->model(), miners[1]->model());
    open(miners);

    page->findChild<QToolButton*>("selectNone")->click();
    clickClone(miners[0]);
    test_support::spinFor(50ms);
    EXPECT_EQ(navigator->top(), page) << "no targets: nothing opens";

    page->findChild<QToolButton*>("selectAll")->click();
    clickClone(miners[0]);
    ASSERT_TRUE(spinUntil([&] { return top<SettingsToCloneScreen>() != nullptr; }));
    auto* clonePage = top<SettingsToCloneScreen>();
    EXPECT_NE(clonePage->findChild<QWidget*>("cloneModelWarning"), nullptr);
    EXPECT_FALSE(clonePage->result()["miner"].contains("overclock"));
    // Back: nothing is cloned.
    QTest::mouseClick(clonePage->findChild<QToolButton*>("pageBack"), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return navigator->top() == page; }));
    test_support::spinFor(100ms);
    EXPECT_TRUE(tasks->taskHistory().empty());
}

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
    ASSERT_EQ(targets->model()->rowCount(), 1);
    EXPECT_EQ(targets->model()->index(0, 0).data().toString(), miners[1]->ip());
}

}  // namespace
