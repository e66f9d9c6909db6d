/*
 * Drives the whole toolkit window, built by SimulatedWindowTest over simulated devices, through
 * real clicks to check how UI actions reach the services and the store. One test sorts the
 * network-ranges table by clicking header sections and checks that the miners service's ranges and
 * listed miners stay unchanged. It then unticks one device's range and applies it, so a new
 * discovery lists one miner fewer. The other test opens the export chooser and the settings page
 * from the drawer, saves a thread count, and reads the store file back to find the saved record.
 */
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <memory>

#include "tests/support/widget_test_support.h"
#include "tests/support/window_fixture.h"
#include "tests/toolkit/store/store_file_builder.h"
#include "tools/device_simulator/device_simulator.h"
#include "toolkit/app/quorrel_toolkit_app.h"
#include "toolkit/bloc/background_job.h"
#include "toolkit/bloc/miners_cubit.h"
#include "toolkit/bloc/network_ranges_cubit.h"
#include "toolkit/bloc/settings_cubit.h"
#include "toolkit/bloc/state_holders.h"
#include "toolkit/screens/main/main_screen.h"
#include "toolkit/screens/main/miners_list.h"
#include "toolkit/screens/network_ranges/network_ranges_screen.h"
#include "toolkit/screens/settings/settings_screen.h"
#include "toolkit/store/key_value_store.h"
#include "toolkit/util/navigator.h"
#include "toolkit/util/overlay_host.h"
#include "toolkit/view/component/orderable_table/item_list_configuration_overlay.h"
#include "toolkit/view/component/orderable_table/orderable_header_view.h"
#include "toolkit/view/component/orderable_table/orderable_table.h"
#include "toolkit_services/services/miners_service/miners_service.h"

using namespace widget_test_support;
using test_support::spinUntil;

namespace {

// Upper bound for waits that need device discovery over the network; the other waits use
// spinUntil's own default.
constexpr std::chrono::seconds kWiringWait{60};

// Flattens ranges to their query strings so two range lists compare by content and order with
// EXPECT_EQ; an empty input gives an empty vector.
std::vector<QString> rangeTexts(const std::vector<NetworkRange>& ranges) {
    std::vector<QString> out;
    for (const auto& r : ranges) out.push_back(r.query());
    return out;
}

// The whole window over three simulated QuorrelOS devices on loopback.
class SettingsWiringTest : public window_test::SimulatedWindowTest {
protected:
    // Names run opposite to the index: index 0 becomes "rack 3" and index 2 becomes "rack 1", so
    // sorting by name does not match the insertion order.
    QString rangeName(int index) const override { return QStringLiteral("rack %1").arg(3 - index); }

    // Looks up a visible descendant of the window by object name, cast to T; a null result means
    // "not shown", which is how the chooser's closing is detected.
    template <typename T = QWidget>
    T* find(const QString& name) const {
        return visibleChild<T>(window.get(), name);
    }
    // The drawer is opened first because find only returns visible widgets.
    void openDrawerEntry(const QString& name) {
        screen->openDrawer();
        auto* entry = find<QPushButton>(name);
        ASSERT_NE(entry, nullptr);
        entry->click();
    }
};

}  // namespace

TEST_F(SettingsWiringTest, SortingTheRangesTableKeepsTheMinersWhileASelectionChangeRediscovers) {
    // Discovery must have listed all three devices before the baseline of handed-over ranges is
    // taken.
    ASSERT_TRUE(spinUntil([&] { return listed(3); }, kWiringWait));
    // Baseline of the range queries the miners service holds; each sort below must leave this list
    // identical, order included.
    const std::vector<QString> handedOver = rangeTexts(MinersService::instance()->networkRanges());

    find<QToolButton>(QStringLiteral("networkRangesButton"))->click();
    auto* page = find<NetworkRangesScreen>(QStringLiteral("networkRangesScreen"));
    ASSERT_NE(page, nullptr);
    auto* table = page->findChild<OrderableTable*>(QStringLiteral("networkRangesTable"));
    auto* header = table->header();
    auto* ranges = holders->networkRanges().get();
    // Clicking description 3 twice and then 1 covers a repeated click on the same column and a
    // switch to another; columnOf maps each description to its current column index.
    for (int description : {3, 3, 1}) {
        // Each click must change the cubit's comparator; comparing it with the previous one
        // confirms the click took effect before the service is checked.
        const auto before = ranges->state().comparator;
        click(header->viewport(), sectionCenter(header, page->tableModel()->columnOf(description)));
        ASSERT_TRUE(spinUntil([&] { return ranges->state().comparator != before; }));
        // Waits for background work started by the sort and lets queued events run, so a late
        // hand-over to the service would show in the checks below.
        BackgroundJob::waitForAll();
        test_support::spinFor(std::chrono::milliseconds(20));
        // The re-sorted list never reached the miners service, which keeps its miners.
        EXPECT_EQ(rangeTexts(MinersService::instance()->networkRanges()), handedOver);
        EXPECT_TRUE(listed(3));
    }

    // Unticking a range and applying hands the new selection over: a clean discovery.
    const int row = [&] {
        // Finds the row of the first device's range by matching its query against the device
        // address; -1 if it is absent, which the assertion rejects.
        const auto& items = page->tableModel()->items();
        for (size_t i = 0; i < items.size(); ++i) {
            if (items[i]->query() == devices[0]->ip()) return static_cast<int>(i);
        }
        return -1;
    }();
    ASSERT_GE(row, 0);
    // Clicks the cell in the column of description 0, which the expectations below treat as
    // unticking that range.
    clickCell(table, page->tableModel()->index(row, page->tableModel()->columnOf(0)));
    find<QPushButton>(QStringLiteral("selectIps"))->click();
    // Applying returns to the main page, leaving depth 1, and the service's selection map then
    // marks the first device's address as not selected.
    ASSERT_TRUE(spinUntil([&] { return app->navigator()->depth() == 1; }));
    ASSERT_TRUE(spinUntil([&] { return !MinersService::instance()->rangesSelection().at(devices[0]->ip()); }));
    // With one range deselected, discovery settles on two listed miners; the long wait is used
    // because this needs a fresh discovery.
    EXPECT_TRUE(spinUntil([&] { return listed(2); }, kWiringWait));
}

TEST_F(SettingsWiringTest, TheDrawerOpensTheSettingsPageWhoseSaveIsStoredAndTheExportChooser) {
    ASSERT_TRUE(spinUntil([&] { return listed(3); }, kWiringWait));
    openDrawerEntry(QStringLiteral("drawerExport"));
    // The export entry opens the item-list configuration overlay; after its close button is
    // clicked, find must report it as null.
    auto* chooser = find<ItemListConfigurationOverlay>(QStringLiteral("configurationOverlay"));
    ASSERT_NE(chooser, nullptr);
    EXPECT_EQ(chooser->shown().size(), 26u);
    find<QPushButton>(QStringLiteral("configurationClose"))->click();
    ASSERT_TRUE(spinUntil(
        [&] { return find<ItemListConfigurationOverlay>(QStringLiteral("configurationOverlay")) == nullptr; }));

    openDrawerEntry(QStringLiteral("drawerSettings"));
    // The settings page appears asynchronously, so it is polled for instead of being looked up
    // once.
    ASSERT_TRUE(spinUntil([&] { return find<SettingsScreen>(QStringLiteral("settingsScreen")) != nullptr; }));
    auto* threads =
        find<SettingsScreen>(QStringLiteral("settingsScreen"))->findChild<QLineEdit*>(QStringLiteral("threadCount"));
    ASSERT_NE(threads, nullptr);
    // The thread count is entered as text; after saving it must appear as isolates.isolatesNumber,
    // both in the service's current settings and in the stored record.
    threads->setText(QStringLiteral("3"));
    find<QPushButton>(QStringLiteral("saveSettings"))->click();
    // Saving pops the settings page, so only the main page is left on the navigator stack.
    ASSERT_TRUE(spinUntil([&] { return app->navigator()->depth() == 1; }));
    EXPECT_EQ(SettingsService::instance()->currentSettings().isolates.isolatesNumber, 3);
    // The settings holder stored the saved record.
    ASSERT_TRUE(spinUntil([&] {
        // Polls the store file because the holder writes asynchronously; the frames are parsed and
        // the last SettingsCubit record must hold 3. A missing record is not an object, so the
        // poll keeps going instead of indexing into it.
        const auto frames =
            store_file::parse(store_file::readFile(KeyValueStore::filesIn(storeDir.path()).data.toStdString()));
        const auto record = store_file::lastRecord(frames, "SettingsCubit");
        return record.is_object() && record["settings"]["isolates"]["isolatesNumber"] == 3;
    }));
}
