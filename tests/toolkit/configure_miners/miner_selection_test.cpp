/*
 * Tests how the configure page groups, filters and ticks a mixed fleet, and how its rows and list
 * are laid out. `MinerSelectionTest` discovers eight devices of every family and maps each IP
 * address to a short name in `names`, so assertions compare readable names in fleet order via
 * `namesOf` and `named`. Some tests work on `MinerGroupState` values directly through `initial`,
 * `copyWith` and `clear`, or on `SelectedMinersCubit`; others open the page and work its combo
 * boxes, tick boxes, selection buttons and scroll bar. Tests on `ConfigureMinersTest` build their
 * own quorrel devices to check the preset line and that the refresh button never covers a row's
 * clone button.
 */
#include <QComboBox>
#include <QLabel>
#include <QListView>
#include <QScrollBar>
#include <QToolButton>

#include "tests/toolkit/configure_miners/configure_test_support.h"
#include "toolkit/view/miner_group_state.h"
#include "toolkit/view/select_miners_cubit.h"

using namespace configure_test;
using test_support::spinUntil;

namespace {

using Options = MinerGroupState::Options;

// Falls back to the miner's IP address when it has no name.
QString nameOf(const std::shared_ptr<Miner>& miner, const std::map<QString, QString>& names) {
    auto it = names.find(miner->ip());
    return it != names.end() ? it->second : miner->ip();
}

// A fleet of every family: QuorrelOS miners with the preset "p2" (and its
// globals), none, "Disabled", and no settings read at all; then a stock
// Antminer, an Avalon, a WhatsMiner and a generic cgminer device.
class MinerSelectionTest : public ConfigureMinersTest {
protected:
    void SetUp() override {
        ConfigureMinersTest::SetUp();
        // Builds a config that sets only the overclock preset; a null value leaves the preset
        // unset.
        auto preset = [](ordered_json value) {
            return ordered_json{{"records", {{"settings", {{"miner", {{"overclock", {{"preset", value}}}}}}}}}};
        };
        ordered_json noPreset = preset(nullptr);
        // The "q-none" device also reports a different firmware, so firmware filters can tell it
        // apart from the other quorrel devices.
        noPreset["records"]["info"] = {{"fw_version", "2024.07.0"}};
        const std::vector<std::pair<QString, std::shared_ptr<SimulatedDevice>>> devices = {
            {"q-p2", addDevice("quorrel")},
            {"q-none", addDevice("quorrel", noPreset)},
            {"q-disabled", addDevice("quorrel", preset("Disabled"))},
            {"q-unread", addDevice("quorrel")},
            {"antminer", addDevice("antminer")},
            {"avalon", addDevice("avalon")},
            {"whatsminer", addDevice("whatsminer")},
            {"cgminer", addDevice("cgminer")},
        };
        // The settings read of "q-unread" answers with an error status, so that miner is
        // discovered without settings.
        devices[3].second->addFault(device_simulator::FaultRule::make(device_simulator::FaultRule::errorStatus,
                                                                      "/api/v1/settings", "GET"));
        std::vector<std::shared_ptr<SimulatedDevice>> list;
        for (const auto& [name, device] : devices) {
            list.push_back(device);
            // Names are keyed by IP address, which is how `nameOf` finds them again.
            names[device->ip()] = name;
        }
        fleet = discover(list);
        // The fleet must hold all eight devices, in the order listed above.
        ASSERT_EQ(fleet.size(), devices.size());
    }

    std::vector<QString> namesOf(const std::vector<std::shared_ptr<Miner>>& miners) const {
        std::vector<QString> out;
        for (const auto& miner : miners) out.push_back(nameOf(miner, names));
        return out;
    }

    std::shared_ptr<Miner> named(const QString& name) const {
        for (const auto& miner : fleet) {
            if (nameOf(miner, names) == name) return miner;
        }
        return nullptr;
    }

    std::map<QString, QString> names;
    std::vector<std::shared_ptr<Miner>> fleet;
};

// Each option list starts with `std::nullopt`, the "any" entry, and holds each value once: "BM
// 2.0.0" is reported by two devices but listed once.
TEST_F(MinerSelectionTest, OptionsListEachValueOnceInOrderOfFirstAppearance) {
    const MinerGroupState state = MinerGroupState::initial(fleet);
    EXPECT_EQ(state.minerTypes, (Options{std::nullopt, "Antminer S19j Pro", "[Stock] Antminer S19j Pro",
                                         "[Stock] AVA1126", "[Stock] M30S+", "[CG] Antminer S19j Pro"}));
    EXPECT_EQ(state.installTypes, (Options{std::nullopt, "Nand", "no data"}));
    EXPECT_EQ(state.platforms, (Options{std::nullopt, "Xil", "Aml", "no data"}));
    EXPECT_EQ(state.fwVersions,
              (Options{std::nullopt, "2024.06.1", "2024.07.0", "BM 2.0.0", "1126", "20200917.22.REL"}));
    EXPECT_EQ(state.profiles, (Options{std::nullopt, "Not set", "p2", "Disabled"}));
    EXPECT_EQ(state.statuses, (Options{std::nullopt, "Mining", "no data"}));
    for (const auto* filter : {&state.minerTypeFilter, &state.installTypeFilter, &state.platformFilter,
                               &state.fwVersionFilter, &state.profileFilter, &state.statusFilter}) {
        // Every field has more than one value in this fleet, so no filter starts set, and all
        // miners are both shown and ticked.
        EXPECT_EQ(*filter, std::nullopt);
    }
    EXPECT_EQ(state.filteredMiners(), fleet);
    EXPECT_EQ(state.selectedFilteredMiners(), fleet);
}

// Each case sets filters on the initial state and expects the matching names in fleet order; a
// miner passes only when every set filter matches its field text.
TEST_F(MinerSelectionTest, FiltersKeepTheMinersWhoseFieldTextsMatch) {
    struct Case {
        const char* name;
        MinerGroupState::Changes filters;
        std::vector<QString> expected;
    };
    const std::vector<Case> cases = {
        {"model", {.minerTypeFilter = "[Stock] AVA1126"}, {"avalon"}},
        {"install type", {.installTypeFilter = "Nand"}, {"q-p2", "q-none", "q-disabled", "q-unread"}},
        {"install type no data", {.installTypeFilter = "no data"}, {"antminer", "avalon", "whatsminer", "cgminer"}},
        {"platform", {.platformFilter = "Aml"}, {"antminer"}},
        {"firmware shared by two families", {.fwVersionFilter = "BM 2.0.0"}, {"antminer", "cgminer"}},
        {"status", {.statusFilter = "Mining"}, {"q-p2", "q-none", "q-disabled", "q-unread"}},
        {"profile not set: none, disabled, unread", {.profileFilter = "Not set"}, {"q-none", "q-disabled", "q-unread"}},
        {"profile written as the preset", {.profileFilter = "Disabled"}, {"q-disabled"}},
        {"profile p2", {.profileFilter = "p2"}, {"q-p2"}},
        {"two filters", {.installTypeFilter = "Nand", .fwVersionFilter = "2024.07.0"}, {"q-none"}},
        {"a profile never passes another family", {.minerTypeFilter = "[Stock] Antminer S19j Pro",
                                                   .profileFilter = "Not set"}, {}},
        {"exact text only", {.minerTypeFilter = "antminer s19j pro"}, {}},
    };
    const MinerGroupState initial = MinerGroupState::initial(fleet);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(namesOf(initial.copyWith(c.filters).filteredMiners()), c.expected);
    }
    {
        SCOPED_TRACE("clear takes back one filter only");
        // With both filters set only "q-p2" passes; clearing the profile filter leaves the install
        // filter, so all four Nand miners pass.
        const MinerGroupState both = initial.copyWith({.installTypeFilter = "Nand", .profileFilter = "p2"});
        EXPECT_EQ(namesOf(both.clear({.clearProfileFilter = true}).filteredMiners()),
                  (std::vector<QString>{"q-p2", "q-none", "q-disabled", "q-unread"}));
    }
}

// When a field has a single value besides "any", the state starts filtered on it.
TEST_F(MinerSelectionTest, AFilterWithOneValueStartsOnIt) {
    {
        SCOPED_TRACE("QuorrelOS miners without a preset beside other families");
        // The cubit builds its initial state from these three miners.
        SelectedMinersCubit cubit({named("q-none"), named("q-unread"), named("antminer")});
        const MinerGroupState& state = cubit.state();
        // Both quorrel miners count as "Not set" and the third family has no profile, so "Not set"
        // is the only value and the filter starts on it, hiding the third miner.
        EXPECT_EQ(state.profiles, (Options{std::nullopt, "Not set"}));
        EXPECT_EQ(state.profileFilter, std::optional<QString>("Not set"));
        EXPECT_EQ(namesOf(state.filteredMiners()), (std::vector<QString>{"q-none", "q-unread"}));
        // Clearing the profile filter brings the third miner back.
        cubit.setProfileFilter(std::nullopt);
        EXPECT_EQ(namesOf(cubit.state().filteredMiners()), (std::vector<QString>{"q-none", "q-unread", "antminer"}));
    }
    {
        SCOPED_TRACE("one model");
        // Both miners share model, install type and firmware, so those filters start set; their
        // profiles differ.
        const MinerGroupState state = MinerGroupState::initial({named("q-p2"), named("q-disabled")});
        EXPECT_EQ(state.minerTypeFilter, std::optional<QString>("Antminer S19j Pro"));
        EXPECT_EQ(state.installTypeFilter, std::optional<QString>("Nand"));
        EXPECT_EQ(state.fwVersionFilter, std::optional<QString>("2024.06.1"));
        EXPECT_EQ(state.profileFilter, std::nullopt);  // "Not set", "p2", "Disabled"
    }
}

// Each row shows its IP address and a detail line; the preset line and the clone button appear
// only for quorrel miners whose settings were read.
TEST_F(MinerSelectionTest, RowsShowPresetAndCloneOnlyForQuorrelOSWithSettings) {
    open(fleet);
    struct Case {
        const char* name;
        const char* line;
        const char* preset;
        bool canClone;
    };
    const std::vector<Case> cases = {
        {"q-p2", " | Install type: Nand | Platform: Xil | fw: 2024.06.1", "Preset: p2, volt: 1340, freq: 525", true},
        {"q-none", " | Install type: Nand | Platform: Xil | fw: 2024.07.0", "", true},
        {"q-disabled", " | Install type: Nand | Platform: Xil | fw: 2024.06.1",
         "Preset: Disabled, volt: 1340, freq: 525", true},
        {"q-unread", " | Install type: Nand | Platform: Xil | fw: 2024.06.1", "", false},
        {"antminer", " | Install type: no data | Platform: Aml | fw: BM 2.0.0", "", false},
        {"cgminer", " | Install type: no data | Platform: no data | fw: BM 2.0.0", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto miner = named(c.name);
        const QModelIndex index = page->model()->index(rowOf(miner));
        EXPECT_EQ(index.data().toString(), miner->ip() + c.line);
        EXPECT_EQ(index.data(MinerSettingsModel::PresetRole).toString(), QString::fromUtf8(c.preset));
        EXPECT_EQ(index.data(MinerSettingsModel::CanCloneRole).toBool(), c.canClone);
        // Every row starts ticked.
        EXPECT_EQ(index.data(Qt::CheckStateRole).value<Qt::CheckState>(), Qt::Checked);
    }
}

// The preset line writes "null" for a volt or freq that is missing, and is empty when the preset
// is not a string or there is no overclock at all.
TEST_F(ConfigureMinersTest, PresetLineWritesAMissingVoltOrFreqAsNull) {
    struct Case {
        const char* name;
        ordered_json overclock;  // merged over the simulator's
        const char* line;
    };
    const std::vector<Case> cases = {
        {"no globals", {{"preset", "p1"}, {"globals", nullptr}}, "Preset: p1, volt: null, freq: null"},
        {"volt only", {{"preset", "p1"}, {"globals", {{"freq", nullptr}}}}, "Preset: p1, volt: 1340, freq: null"},
        {"a preset that is no text", {{"preset", 3}}, ""},
        {"no overclock", nullptr, ""},
    };
    std::vector<std::shared_ptr<SimulatedDevice>> devices;
    for (const Case& c : cases) {
        const ordered_json settings = {{"miner", {{"overclock", c.overclock}}}};
        // One device per case, so `miners[i]` matches `cases[i]` through the device order kept by
        // `discover`.
        devices.push_back(addDevice("quorrel", {{"records", {{"settings", settings}}}}));
    }
    const auto miners = discover(devices);
    ASSERT_EQ(miners.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(MinerSettingsModel::overclockToString(*miners[i]), QString::fromUtf8(cases[i].line));
    }
}

// Sixteen rows overflow the list; at the bottom of the scroll the two last rows' clone buttons
// must stay clear of the refresh button.
TEST_F(ConfigureMinersTest, TheRefreshButtonNeverCoversARowsCloneButton) {
    std::vector<std::shared_ptr<SimulatedDevice>> devices;
    for (int i = 0; i < 16; ++i) devices.push_back(addDevice("quorrel"));
    const auto miners = discover(devices);
    ASSERT_EQ(miners.size(), devices.size());
    open(miners);
    QListView* list = page->minerList();
    auto* refresh = page->findChild<QToolButton*>("refreshButton");
    // At the bottom once the rows have their heights.
    ASSERT_TRUE(spinUntil([&] {
        widget_test_support::flushPostedEvents();
        list->scrollToBottom();
        widget_test_support::flushPostedEvents();
        return list->verticalScrollBar()->value() == list->verticalScrollBar()->maximum();
    }));
    ASSERT_GT(list->verticalScrollBar()->maximum(), 0) << "the rows must not fit";
    // Both rectangles are mapped into page coordinates so they can be compared.
    const QRect refreshArea(refresh->mapTo(page, QPoint(0, 0)), refresh->size());
    for (int row : {page->model()->rowCount() - 1, page->model()->rowCount() - 2}) {
        SCOPED_TRACE(row);
        const QModelIndex index = page->model()->index(row);
        ASSERT_TRUE(index.data(MinerSettingsModel::CanCloneRole).toBool());
        const QRect clone = page->rowDelegate()->cloneButtonRect(list->visualRect(index));
        const QRect cloneArea(list->viewport()->mapTo(page, clone.topLeft()), clone.size());
        EXPECT_FALSE(cloneArea.intersects(refreshArea));
    }
}

// Checks that the list's viewport runs down to the list's frame, and that no visible clone button
// meets the refresh button at any scroll position in steps of 16 pixels.
TEST_F(ConfigureMinersTest, RowsRunToTheListsBottomEdgeAndTheRefreshButtonCoversNoCloneButtonAtAnyScroll) {
    std::vector<std::shared_ptr<SimulatedDevice>> devices;
    for (int i = 0; i < 16; ++i) devices.push_back(addDevice("quorrel"));
    const auto miners = discover(devices);
    ASSERT_EQ(miners.size(), devices.size());
    open(miners);
    QListView* list = page->minerList();
    auto* refresh = page->findChild<QToolButton*>("refreshButton");
    widget_test_support::flushPostedEvents();
    ASSERT_GT(list->verticalScrollBar()->maximum(), 0) << "the rows must not fit";

    // No strip below the rows: the view reaches the list's frame and a row is drawn at its bottom edge.
    const QRect viewport = list->viewport()->geometry();
    // The viewport's bottom is the list's last pixel row inside the frame: for a 500 pixel list
    // with a 1 pixel frame, it is at y 498.
    EXPECT_EQ(viewport.bottom(), list->height() - 1 - list->frameWidth());
    // A point 2 pixels above the viewport's bottom still falls on a row.
    EXPECT_TRUE(list->indexAt(QPoint(viewport.width() / 2, viewport.height() - 2)).isValid());

    const QRect refreshArea(refresh->mapTo(page, QPoint(0, 0)), refresh->size());
    QScrollBar* bar = list->verticalScrollBar();
    for (int value = bar->minimum(); value <= bar->maximum(); value += 16) {
        bar->setValue(value);
        widget_test_support::flushPostedEvents();
        for (int row = 0; row < page->model()->rowCount(); ++row) {
            const QModelIndex index = page->model()->index(row);
            const QRect clone = page->rowDelegate()->cloneButtonRect(list->visualRect(index));
            // Rows whose clone button is outside the viewport cannot cover or be covered.
            if (!list->viewport()->rect().intersects(clone)) continue;  // not in view
            const QRect cloneArea(list->viewport()->mapTo(page, clone.topLeft()), clone.size());
            EXPECT_FALSE(cloneArea.intersects(refreshArea)) << "row " << row << " at scroll " << value;
        }
    }
}

// Changing a filter while scrolled down scrolls back to the top of the new matches.
TEST_F(MinerSelectionTest, ANewFilterShowsItsMatchesFromTheTop) {
    open(fleet);
    // At 420 pixels high the eight rows no longer fit, so there is a scroll range to test.
    window->resize(1300, 420);  // the rows do not fit
    widget_test_support::flushPostedEvents();
    QScrollBar* bar = page->minerList()->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    auto* install = page->findChild<QComboBox*>("filterInstallType");
    // All eight miners are listed before any filter.
    ASSERT_EQ(page->model()->rowCount(), 8);
    // "Nand": the four QuorrelOS miners, then "Any install": all of them again.
    for (const int option : {1, 0}) {
        SCOPED_TRACE(option);
        // Scrolls to the bottom before each change, so a reset to 0 shows in `value`.
        bar->setValue(bar->maximum());
        ASSERT_GT(bar->value(), 0);
        install->setCurrentIndex(option);
        widget_test_support::flushPostedEvents();
        ASSERT_GT(bar->maximum(), 0) << "the rows still do not fit";
        EXPECT_EQ(bar->value(), 0) << "the first matches are in view";
    }
}

// The count label reads ticked visible miners over the fleet's size, while select none and select
// all also reach miners that a filter hides.
TEST_F(MinerSelectionTest, TicksCountOnlyVisibleMinersAndSelectAllReachesHiddenOnes) {
    open(fleet);
    auto count = [&] { return page->findChild<QLabel*>("selectionCount")->text(); };
    auto* install = page->findChild<QComboBox*>("filterInstallType");
    auto* profile = page->findChild<QComboBox*>("filterProfile");
    std::vector<QString> labels;
    for (int i = 0; i < install->count(); ++i) labels.push_back(install->itemText(i));
    // The install combo box shows the "any" entry and "no data" with labels of its own.
    EXPECT_EQ(labels, (std::vector<QString>{"Any install", "Nand", "No data"}));
    EXPECT_EQ(profile->itemText(0), QStringLiteral("Any profile"));
    EXPECT_EQ(count(), QStringLiteral("8 / 8"));

    install->setCurrentIndex(1);  // "Nand": the four QuorrelOS miners
    EXPECT_TRUE(spinUntil([&] { return page->model()->rowCount() == 4; }));
    EXPECT_EQ(count(), QStringLiteral("4 / 8"));
    // This click unticks "q-none", one of the visible rows.
    clickTick(named("q-none"));
    EXPECT_TRUE(spinUntil([&] { return count() == QStringLiteral("3 / 8"); }));
    EXPECT_FALSE(page->selection().state().isSelected(*named("q-none")));

    page->findChild<QToolButton*>("selectNone")->click();
    EXPECT_TRUE(spinUntil([&] { return count() == QStringLiteral("0 / 8"); }));
    install->setCurrentIndex(0);
    EXPECT_TRUE(spinUntil([&] { return page->model()->rowCount() == 8; }));
    // Select none also unticked the hidden miners, so clearing the filter still shows 0.
    EXPECT_EQ(count(), QStringLiteral("0 / 8")) << "select none also unticked the hidden miners";

    // Index 2 is "No data": the four miners of the other families.
    install->setCurrentIndex(2);  // the other families
    page->findChild<QToolButton*>("selectAll")->click();
    EXPECT_TRUE(spinUntil([&] { return count() == QStringLiteral("4 / 8"); }));
    install->setCurrentIndex(0);
    // With the filter cleared, the count shows 8: the four visible miners ticked by select all and
    // the four hidden Nand miners it reached too.
    EXPECT_TRUE(spinUntil([&] { return count() == QStringLiteral("8 / 8"); }));
}

}  // namespace
