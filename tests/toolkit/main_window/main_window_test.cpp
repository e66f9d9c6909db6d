/*
 * Drives the toolkit's main screen in a real, shown window and checks what it displays and which
 * actions it asks for. SetUp makes settings, a gated discoverer, the task service and a temporary
 * key-value store, then build() puts state holders, a navigator and a MainScreen into a window.
 * The screen's actions only record their calls. Tests hand miner lists to the miners holder
 * through setMiners, which spins the event loop until the table's model matches, then click, type
 * and read labels or model data. The discoverer's gate keeps every probe waiting until a test
 * completes it, so running tasks can be observed.
 */
#include <QAbstractItemModelTester>
#include <QCheckBox>
#include <QDesktopServices>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "tests/support/fake_miner.h"
#include "tests/support/widget_test_support.h"
#include "toolkit/bloc/miner_list_settings_cubit.h"
#include "toolkit/bloc/miners_cubit.h"
#include "toolkit/bloc/network_ranges_cubit.h"
#include "toolkit/bloc/state_holders.h"
#include "toolkit/screens/main/ip_ranges_info.h"
#include "toolkit/screens/main/main_screen.h"
#include "toolkit/screens/main/miners_empty_view.h"
#include "toolkit/screens/main/miners_list.h"
#include "toolkit/screens/main/unlock_counter.h"
#include "toolkit/store/key_value_store.h"
#include "toolkit/util/navigator.h"
#include "toolkit/util/overlay_host.h"
#include "toolkit/view/component/orderable_table/item_list_configuration_overlay.h"
#include "toolkit/view/component/orderable_table/orderable_header_view.h"
#include "toolkit/view/dialog/dialog_none_unlocked.h"
#include "toolkit/view/dialog/dialog_unlock.h"
#include "toolkit_services/services/miner_discoverer/miner_discoverer.h"
#include "toolkit_services/services/miners_task_service/miners_task_service.h"
#include "toolkit_services/services/notification_service/notification_service.h"
#include "toolkit_services/services/settings_service/settings_service.h"
#include "toolkit_services/util/completer.h"

using namespace widget_test_support;
using test_support::spinFor;
using test_support::spinUntil;

namespace {

// Receives the web addresses the window opens.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    // Filled in call order, so a test can check both how many addresses were opened and which
    // ones.
    std::vector<QUrl> urls;
public slots:
    // Registered as the http handler through QDesktopServices::setUrlHandler by the slot name
    // "handle", so it must stay a slot under this name.
    void handle(const QUrl& url) { urls.push_back(url); }
};

// A discoverer whose probes wait for the test.
class GatedDiscoverer : public MinerDiscoverer {
public:
    using MinerDiscoverer::MinerDiscoverer;
    // Each probe suspends on the gate and then returns the miner it was given, unchanged. A
    // discovery started in a test therefore stays running until the test completes the gate.
    QCoro::Task<std::shared_ptr<Miner>> discoverMiner(std::shared_ptr<Miner> existing, QString, NetworkRange) override {
        co_await gate.future();
        co_return existing;
    }
    // One gate serves all probes of this discoverer.
    Completer<void> gate;
};

// Finishes only when the test completes the given gate; it is used to hold a fake miner's
// statistics update open.
QCoro::Task<void> waitFor(Completer<void> gate) { co_await gate.future(); }

// Awaits a discovery and drops its miner list, so that the discovery matches the Case table's
// start signature, QCoro::Task<void>.
QCoro::Task<void> discoveryWithoutResult(QCoro::Task<std::vector<std::shared_ptr<Miner>>> found) {
    co_await std::move(found);
}

std::shared_ptr<FakeMiner> tableMiner(const QString& ip, bool unlocked, int64_t failures = 0) {
    auto m = FakeMiner::create(ip, MinerTypeEnum::quorrel);
    m->readings.unlocked = unlocked;
    m->readings.model = QStringLiteral("Model %1").arg(ip);
    m->failedUpdates = failures;
    return m;
}

class MainWindowTest : public ::testing::Test {
protected:
    // Settings are initialized before the discoverer and the task service because both are built
    // from them.
    void SetUp() override {
        // Stop before opening the store if the temporary directory could not be made.
        ASSERT_TRUE(storeDir.isValid());
        NotificationService::resetForTesting();
        auto* settings = SettingsService::initialize(AppSettings::defaults());
        discoverer = std::make_shared<GatedDiscoverer>(settings);
        tasks = MinersTaskService::initialize(discoverer, settings);
        store = KeyValueStore::open(storeDir.path());
        build();
    }

    // Also serves as a restart after window.reset(): fresh holders are built over the same store,
    // so anything the previous screen stored is read back.
    void build() {
        holders = std::make_shared<StateHolders>(store);
        window = std::make_unique<QWidget>();
        OverlayHost::attach(window.get());
        // Parented to the window, so resetting the window also destroys the navigator and the
        // screen pushed onto it.
        navigator = new Navigator(window.get());
        navigator->setGeometry(0, 0, 1200, 800);
        MainScreenActions actions;
        // The actions are recorders. Unlock requests land in unlockCalls, rediscover counts into
        // rediscoveries, and configureMinersPage keeps the miners it got and returns an empty
        // widget as the page to push.
        actions.unlockMiners = [this](std::optional<QString> key, std::optional<QString> pw, bool skip) {
            unlockCalls.push_back({key, pw, skip});
        };
        actions.rediscover = [this] { ++rediscoveries; };
        actions.configureMinersPage = [this](std::vector<std::shared_ptr<Miner>> unlocked) {
            configured = unlocked;
            return new QWidget;
        };
        screen = new MainScreen({holders->miners(), holders->networkRanges(), holders->minerListSettings()}, tasks,
                                actions);
        navigator->push(screen);
        // ASSERT only returns from build(); the failure still marks the test as failed.
        ASSERT_TRUE(showWindow(window.get(), QSize(1200, 800)));
    }

    // Resetting the window tears down the navigator and the screen before the notification state
    // is cleared.
    void TearDown() override {
        QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
        window.reset();
        NotificationService::resetForTesting();
    }

    // The holder's new list reaches the table asynchronously. An empty list counts as shown once
    // the list has no model at all; otherwise three miners wait for rowCount() == 3.
    void setMiners(std::vector<std::shared_ptr<Miner>> miners) {
        // Taken before the vector is moved into the holder.
        const auto expected = miners.size();
        holders->miners()->setMinersList(std::move(miners));
        ASSERT_TRUE(spinUntil([&] {
            auto* model = screen->minersList()->model();
            return expected == 0 ? model == nullptr : model != nullptr && model->rowCount() == int(expected);
        }));
    }

    // Searches every child of the screen by object name and returns null when there is none.
    QLabel* label(const char* name) { return screen->findChild<QLabel*>(QLatin1String(name)); }

    // One unlockMiners call, as the screen passed it.
    struct UnlockCall {
        std::optional<QString> apiKey;
        std::optional<QString> password;
        bool skipUnlocked;
    };

    UrlCatcher catcher;  // unregistered in TearDown, before it is destroyed
    QTemporaryDir storeDir;
    std::shared_ptr<KeyValueStore> store;
    // Tests complete its gate to let a pending discovery end.
    std::shared_ptr<GatedDiscoverer> discoverer;
    std::shared_ptr<MinersTaskService> tasks;
    std::shared_ptr<StateHolders> holders;
    std::unique_ptr<QWidget> window;
    // Owned by the window through parenting; null until build() runs.
    Navigator* navigator = nullptr;
    MainScreen* screen = nullptr;
    std::vector<UnlockCall> unlockCalls;
    int rediscoveries = 0;
    std::vector<std::shared_ptr<Miner>> configured;
};

// With a fresh store, no ranges and no miners: the ranges text is empty, the list has neither a
// table nor the discovery card, and both lock counters are hidden.
TEST_F(MainWindowTest, AFirstStartShowsAnEmptyStripNoCardAndNoCounts) {
    EXPECT_EQ(screen->title(), QStringLiteral("Toolkit"));
    EXPECT_EQ(screen->ipRangesInfo()->rangesText(), QString());
    EXPECT_FALSE(screen->minersList()->emptyView()->showsCard());
    EXPECT_EQ(screen->minersList()->table(), nullptr);
    EXPECT_FALSE(label("lockedCount")->isVisible());
    EXPECT_FALSE(label("unlockedCount")->isVisible());
}

TEST_F(MainWindowTest, TheTableShowsTheMinersWithLockCountsAndColoursByFailedRefreshes) {
    std::vector<std::shared_ptr<Miner>> miners;
    for (int failures = 0; failures <= 6; ++failures) {
        miners.push_back(tableMiner(QStringLiteral("127.0.0.%1").arg(10 + failures), failures < 2, failures));
    }
    setMiners(miners);
    auto* model = screen->minersList()->model();
    // For as long as it lives, the tester checks the model's structure and fails the test at the
    // first breach.
    QAbstractItemModelTester tester(model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    EXPECT_EQ(model->columnCount(), 26);
    EXPECT_EQ(model->headerData(1, Qt::Horizontal).toString(), QStringLiteral("IP"));
    // Column 0 is the lock column and has no header text; column 1 is the address.
    EXPECT_EQ(model->headerData(0, Qt::Horizontal).toString(), QString());
    EXPECT_EQ(label("lockedCount")->text(), QStringLiteral("5"));
    EXPECT_EQ(label("unlockedCount")->text(), QStringLiteral("2"));
    EXPECT_TRUE(label("lockedCount")->isVisible());

    // Expected foreground colour for each row. Row n holds the miner with n failures because the
    // table starts sorted by address, ascending.
    const std::vector<QRgb> colours{0xFF000000, 0xFFF9A825, 0xFFF57F17, 0xFFEF6C00,
                                    0xFFE65100, 0xFFC62828, 0xFFD32F2F};
    for (int row = 0; row < 7; ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(model->data(model->index(row, 1)).toString(), QStringLiteral("127.0.0.%1").arg(10 + row));
        // The colour is checked on three columns: address, model and column 10.
        for (int column : {1, 2, 10}) {
            EXPECT_EQ(model->data(model->index(row, column), Qt::ForegroundRole).value<QColor>().rgba(),
                      colours[row]);
        }
    }
    EXPECT_EQ(model->data(model->index(0, 2)).toString(), QStringLiteral("Model 127.0.0.10"));
    // A reading the fake leaves unset is shown as "no data".
    EXPECT_EQ(model->data(model->index(0, 3)).toString(), QStringLiteral("no data"));

    // The IP header sorts ascending now; a click asks for descending.
    auto* header = screen->minersList()->table()->header();
    EXPECT_EQ(model->headerData(1, Qt::Horizontal, OrderableTableModelBase::SortStateRole).toInt(),
              static_cast<int>(OrderableTableModelBase::SortState::ascending));
    click(header->viewport(), sectionCenter(header, 1));
    ASSERT_TRUE(spinUntil([&] {
        // The model is fetched again on each poll, since a new order can replace it.
        auto* m = screen->minersList()->model();
        return m && m->data(m->index(0, 1)).toString() == QStringLiteral("127.0.0.16");
    }));
    EXPECT_EQ(holders->miners()->state().comparator, &BaseMinerComparatorsMixin::ipDescComparator);
}

// For each window size, scrolls to the bottom and checks that the last row's bottom edge is no
// lower than the top of the floating buttons.
TEST_F(MainWindowTest, AtTheEndOfALongTableNoCellLiesUnderTheFloatingButtons) {
    std::vector<std::shared_ptr<Miner>> miners;
    for (int i = 0; i < 80; ++i) miners.push_back(tableMiner(QStringLiteral("127.0.3.%1").arg(i + 1), true));
    setMiners(miners);
    auto* table = screen->minersList()->table();
    auto* buttons = screen->findChild<QWidget*>(QStringLiteral("floatingButtons"));
    ASSERT_NE(buttons, nullptr);
    for (QSize size : {QSize(1200, 800), QSize(700, 500)}) {
        SCOPED_TRACE(size.width());
        navigator->resize(size);
        flushPostedEvents();
        // The buttons' rectangle in window coordinates, taken after the resize's posted events
        // have run.
        const QRect buttonsNow(buttons->mapTo(window.get(), QPoint(0, 0)), buttons->size());
        // Scrolled to the end, once the layout has come to rest.
        int lastMaximum = -1;
        // The scroll range may still grow after a resize. The loop counts as at rest only when the
        // maximum equals the previous poll's value and the bar already sits at it; meanwhile it
        // keeps pushing the bar to the maximum.
        ASSERT_TRUE(spinUntil([&] {
            flushPostedEvents();
            auto* bar = table->verticalScrollBar();
            const bool rested = bar->maximum() == lastMaximum && bar->value() == bar->maximum();
            lastMaximum = bar->maximum();
            bar->setValue(bar->maximum());
            return rested;
        }));
        // The last row ends above the buttons; the first rows are still reached at the top.
        const QRect last = table->visualRect(table->model()->index(table->model()->rowCount() - 1, 0));
        // Both sides are compared in window coordinates; the cell is mapped from the viewport.
        EXPECT_LE(table->viewport()->mapTo(window.get(), last.bottomLeft()).y(), buttonsNow.top());
        table->verticalScrollBar()->setValue(0);
        // Scrolled back up, row 0 must be at the viewport's top, so any room kept for the buttons
        // does not hide the first rows.
        EXPECT_EQ(table->rowAt(0), 0);
    }
}

// A port in the address is kept in the URL. The model cell is not a link, so only two URLs arrive.
TEST_F(MainWindowTest, AClickOnAnAddressOpensItsWebPageWithThePort) {
    QDesktopServices::setUrlHandler(QStringLiteral("http"), &catcher, "handle");
    setMiners({tableMiner(QStringLiteral("127.0.0.5:8080"), false), tableMiner(QStringLiteral("127.0.0.6"), false)});
    auto* table = screen->minersList()->table();
    clickCell(table, table->model()->index(0, 1));
    clickCell(table, table->model()->index(1, 1));
    clickCell(table, table->model()->index(1, 2));  // not a link
    ASSERT_EQ(catcher.urls.size(), 2u);
    EXPECT_EQ(catcher.urls[0].toString(), QStringLiteral("http://127.0.0.5:8080"));
    EXPECT_EQ(catcher.urls[1].toString(), QStringLiteral("http://127.0.0.6"));
}

// Hovering section 2 reveals its gear, the gear opens the configuration overlay, and unticking
// "Model" leaves 25 of the 26 columns.
TEST_F(MainWindowTest, AHiddenColumnIsStoredAndSurvivesANewTableAndARestart) {
    setMiners({tableMiner(QStringLiteral("127.0.0.1"), true)});
    auto* table = screen->minersList()->table();
    auto* header = table->header();
    QTest::mouseMove(header->viewport(), sectionCenter(header, 2));
    // Clicks the gear's rectangle only once its reveal has reached 1.0.
    ASSERT_TRUE(spinUntil([&] { return header->gearReveal(2) >= 1.0; }));
    click(header->viewport(), header->gearRect(2).center());
    auto* overlay = visibleChild<ItemListConfigurationOverlay>(window.get(), QStringLiteral("configurationOverlay"));
    ASSERT_NE(overlay, nullptr);
    overlay->findChild<QCheckBox*>(QStringLiteral("configurationVisible2"))->click();  // "Model"
    overlay->findChild<QPushButton*>(QStringLiteral("configurationClose"))->click();
    EXPECT_EQ(screen->minersList()->model()->columnCount(), 25);

    // True once the stored record's columnsConfiguration entry 2 names configuration 2 and is
    // hidden; false while no record exists.
    auto stored = [&] {
        const auto record = store->get(QStringLiteral("MinerListSettingsCubit"));
        if (!record) return false;
        const auto& entry = (*record)["columnsConfiguration"][2];
        return entry["configurationIndex"] == 2 && entry["isVisible"] == false;
    };
    ASSERT_TRUE(spinUntil(stored));

    // A re-scan empties the list; the next table keeps the edit.
    setMiners({});
    setMiners({tableMiner(QStringLiteral("127.0.0.2"), false)});
    EXPECT_EQ(screen->minersList()->model()->columnCount(), 25);
    EXPECT_EQ(screen->minersList()->model()->columnOf(2), -1);
    // Gives any delayed write time to run, then checks that the empty list did not overwrite the
    // stored edit.
    spinFor(std::chrono::milliseconds(400));
    EXPECT_TRUE(stored());

    // The next start restores it.
    window.reset();
    build();
    setMiners({tableMiner(QStringLiteral("127.0.0.3"), false)});
    EXPECT_EQ(screen->minersList()->model()->columnCount(), 25);
}

TEST_F(MainWindowTest, AStoredColumnListWithARepeatedIndexShowsEachColumnOnce) {
    nlohmann::ordered_json columns = nlohmann::ordered_json::array();
    // Index 3 is stored twice. After loading, each description appears once, and the first four
    // columns are 3, 1, 0, 2: the second 3 is dropped and 2, which is absent from the stored list,
    // follows.
    for (int index : {3, 1, 3, 0}) columns.push_back({{"configurationIndex", index}, {"isVisible", true}});
    store->put(QStringLiteral("MinerListSettingsCubit"), {{"columnsConfiguration", columns}});
    window.reset();
    build();
    setMiners({tableMiner(QStringLiteral("127.0.0.1"), true)});
    auto* model = screen->minersList()->model();
    ASSERT_EQ(model->columnCount(), 26);
    std::vector<int> shown;
    for (int column = 0; column < 26; ++column) shown.push_back(model->descriptionAt(column));
    EXPECT_EQ(std::vector<int>(shown.begin(), shown.begin() + 4), (std::vector<int>{3, 1, 0, 2}));
    std::sort(shown.begin(), shown.end());
    // After sorting, std::unique finding nothing to remove proves no description repeats.
    EXPECT_EQ(std::unique(shown.begin(), shown.end()), shown.end());
}

TEST_F(MainWindowTest, UnlockPassesTheTypedTextsAndTreatsBlankOnesAsNone) {
    // Presses the unlock button and waits until the dialog is the active modal widget. It then
    // lets fill edit the dialog, presses the named button and waits until no modal widget is left.
    auto answerDialog = [&](auto fill, const char* button) {
        click(screen->findChild<QPushButton*>(QStringLiteral("unlockButton")));
        ASSERT_TRUE(spinUntil([] { return qobject_cast<UnlockDialog*>(QApplication::activeModalWidget()); }));
        auto* dialog = qobject_cast<UnlockDialog*>(QApplication::activeModalWidget());
        fill(dialog);
        click(dialog->findChild<QPushButton*>(QLatin1String(button)));
        ASSERT_TRUE(spinUntil([] { return QApplication::activeModalWidget() == nullptr; }));
    };
    // A password of spaces only counts as none. Switching to the API key mode retitles the dialog.
    // No box is clicked here, yet skipUnlocked arrives true.
    answerDialog(
        [](UnlockDialog* d) {
            QTest::keyClicks(d->findChild<QLineEdit*>(QStringLiteral("unlockPassword")), QStringLiteral("   "));
            click(d->findChild<QPushButton*>(QStringLiteral("unlockUseApiKey")));
            EXPECT_EQ(d->windowTitle(), QStringLiteral("Paste api key"));
            QTest::keyClicks(d->findChild<QLineEdit*>(QStringLiteral("unlockApiKey")), QStringLiteral("key 1"));
        },
        "unlockOk");
    // Clicking the skip box here makes skipUnlocked arrive false; with no key typed, apiKey is
    // nullopt.
    answerDialog(
        [](UnlockDialog* d) {
            QTest::keyClicks(d->findChild<QLineEdit*>(QStringLiteral("unlockPassword")), QStringLiteral("pw"));
            d->findChild<QCheckBox*>(QStringLiteral("unlockSkipUnlocked"))->click();
        },
        "unlockOk");
    // Cancel sends nothing, so only two calls reach unlockMiners.
    answerDialog([](UnlockDialog* d) { QTest::keyClicks(d->findChild<QLineEdit*>(QStringLiteral("unlockPassword")),
                                                         QStringLiteral("x")); },
                 "unlockCancel");
    ASSERT_EQ(unlockCalls.size(), 2u);
    EXPECT_EQ(unlockCalls[0].apiKey, QStringLiteral("key 1"));
    EXPECT_EQ(unlockCalls[0].password, std::nullopt);
    EXPECT_TRUE(unlockCalls[0].skipUnlocked);
    EXPECT_EQ(unlockCalls[1].apiKey, std::nullopt);
    EXPECT_EQ(unlockCalls[1].password, QStringLiteral("pw"));
    EXPECT_FALSE(unlockCalls[1].skipUnlocked);
}

// With no unlocked miner, the button shows a dialog and pushes no page, so the depth stays at 1.
TEST_F(MainWindowTest, ConfigureMinersNeedsAnUnlockedMiner) {
    setMiners({tableMiner(QStringLiteral("127.0.0.1"), false), tableMiner(QStringLiteral("127.0.0.2"), false)});
    click(screen->findChild<QToolButton*>(QStringLiteral("configureMinersButton")));
    ASSERT_TRUE(spinUntil([] { return qobject_cast<NoneUnlockedDialog*>(QApplication::activeModalWidget()); }));
    auto* dialog = QApplication::activeModalWidget();
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("No unlocked miners"));
    click(dialog->findChild<QPushButton*>(QStringLiteral("noneUnlockedOk")));
    ASSERT_TRUE(spinUntil([] { return QApplication::activeModalWidget() == nullptr; }));
    EXPECT_EQ(navigator->depth(), 1);

    // Two of the three are unlocked. Only those are handed to configureMinersPage, in table order:
    // sorted by address, .2 comes before .3.
    setMiners({tableMiner(QStringLiteral("127.0.0.3"), true), tableMiner(QStringLiteral("127.0.0.1"), false),
               tableMiner(QStringLiteral("127.0.0.2"), true)});
    click(screen->findChild<QToolButton*>(QStringLiteral("configureMinersButton")));
    ASSERT_TRUE(spinUntil([&] { return navigator->depth() == 2; }));
    ASSERT_EQ(configured.size(), 2u);
    EXPECT_EQ(configured[0]->ip(), QStringLiteral("127.0.0.2"));  // table order
    EXPECT_EQ(configured[1]->ip(), QStringLiteral("127.0.0.3"));
}

TEST_F(MainWindowTest, TheStripAndTheCardFollowTheCurrentTask) {
    auto ranges = holders->networkRanges();
    // The second range is inactive, so the strip lists only the first and third, separated by
    // spaces.
    ranges->addNetwork(NetworkRange(QStringLiteral("127.0.0.1-3"), QString(), true));
    ranges->addNetwork(NetworkRange(QStringLiteral("127.0.1.1"), QString(), false));
    ranges->addNetwork(NetworkRange(QStringLiteral("127.0.2.1"), QString(), true));
    ASSERT_TRUE(spinUntil([&] { return ranges->state().ranges.size() == 3; }));
    ASSERT_TRUE(spinUntil([&] { return !screen->ipRangesInfo()->rangesText().isEmpty(); }));
    EXPECT_EQ(screen->ipRangesInfo()->rangesText(), QStringLiteral("127.0.0.1-3     127.0.2.1"));

    auto* progress = screen->findChild<QWidget*>(QStringLiteral("ipRangesProgress"));
    // A discovery from scratch: the card, not the strip.
    MinersTaskService::IpRanges ipRanges;
    ipRanges.insert({QStringLiteral("127.0.0.1"), NetworkRange(QStringLiteral("127.0.0.1"))});
    // A discovery with no known miners shows the card on the empty list instead of the strip, and
    // waits in the gated discoverer.
    auto discovery = tasks->discoverMiners({QStringLiteral("127.0.0.1")}, MinersMap{}, ipRanges, 10);
    ASSERT_TRUE(spinUntil([&] { return screen->minersList()->emptyView()->showsCard(); }));
    EXPECT_FALSE(progress->isVisible());
    discoverer->gate.complete();
    ASSERT_TRUE(spinUntil([&] { return !screen->minersList()->emptyView()->showsCard(); }));

    // The timer refresh: a thin bar with the task's name.
    auto slow = tableMiner(QStringLiteral("127.0.0.1"), true);
    Completer<void> gate;
    // This miner's statistics update waits on a local gate, so the refresh stays visible while the
    // strip is checked.
    slow->onUpdateStatisticsInfo = [gate](bool) { return waitFor(gate); };
    MinersMap map;
    map.insert({slow->ip(), slow});
    // A refresh of known miners shows the thin strip with the task's name.
    auto refresh = tasks->updateSummary(map, true);
    ASSERT_TRUE(spinUntil([&] { return progress->isVisible(); }));
    EXPECT_EQ(label("ipRangesTaskName")->text(), QStringLiteral("Update statistics"));
    gate.complete();
    ASSERT_TRUE(spinUntil([&] { return !progress->isVisible(); }));
}

// While the list is empty the card shows a discovery for as long as it
// runs: other tasks that come and go meanwhile, and a later discovery that
// ends first, each leave the task service with no current task.
TEST_F(MainWindowTest, TheCardStaysForAsLongAsTheDiscoveryRuns) {
    auto* view = screen->minersList()->emptyView();
    MinersTaskService::IpRanges ipRanges;
    ipRanges.insert({QStringLiteral("127.0.0.1"), NetworkRange(QStringLiteral("127.0.0.1"))});
    auto discovery = tasks->discoverMiners({QStringLiteral("127.0.0.1")}, MinersMap{}, ipRanges, 10);
    ASSERT_TRUE(spinUntil([&] { return view->showsCard(); }));
    // Keeps the discovery's task and reports 0.5 progress, so later checks can tell that the card
    // still shows this discovery.
    const auto running = tasks->currentTask()->task;
    running->progressStream().add(0.5);
    ASSERT_EQ(view->progress(), 0.5);

    struct Case {
        const char* name;
        std::function<QCoro::Task<void>()> start;
    };
    // Each case starts a task with nothing to do. It ends at once and leaves no current task, yet
    // the card must keep the running discovery at 0.5.
    const std::vector<Case> cases = {
        {"a refresh of no miners", [&] { return tasks->updateSummary(MinersMap{}, true); }},
        {"an unlock of no miners", [&] { return tasks->unlock(MinersMap{}, std::nullopt, std::nullopt); }},
        {"a discovery of no addresses",
         [&] { return discoveryWithoutResult(tasks->discoverMiners({}, MinersMap{}, {}, 10)); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test_support::runTask(c.start());
        ASSERT_TRUE(spinUntil([&] { return tasks->currentTask() == nullptr; }));
        EXPECT_TRUE(view->showsCard());
        EXPECT_EQ(view->progress(), 0.5);
    }
    // Only after the gate is completed does the discovery end and the card go.
    discoverer->gate.complete();
    EXPECT_TRUE(spinUntil([&] { return !view->showsCard(); }));
}

// A task name longer than the strip's room is cut at its end: its start stays readable.
TEST_F(MainWindowTest, TheStripCutsALongTaskNameAtItsEnd) {
    auto known = tableMiner(QStringLiteral("127.0.0.1"), true);
    MinersMap existing;
    existing.insert({known->ip(), known});
    MinersTaskService::IpRanges ipRanges;
    ipRanges.insert({QStringLiteral("127.0.0.1"), NetworkRange(QStringLiteral("127.0.0.1"))});
    // The miner is already known, so this discovery shows the strip rather than the card.
    auto rediscovery = tasks->discoverMiners({QStringLiteral("127.0.0.1")}, existing, ipRanges, 10);
    auto* progress = screen->findChild<QWidget*>(QStringLiteral("ipRangesProgress"));
    ASSERT_TRUE(spinUntil([&] { return progress->isVisible(); }));

    // Activates the layout so the label's width is final before it is measured.
    progress->layout()->activate();
    QLabel* name = label("ipRangesTaskName");
    const QString full = QStringLiteral("Discover Miners, Restore CVITEK firmware");
    // A precondition: the full name must be wider than the label, or no cut would happen.
    ASSERT_GT(name->fontMetrics().horizontalAdvance(full), name->contentsRect().width()) << "the name must not fit";
    EXPECT_TRUE(name->text().startsWith(QStringLiteral("Discover"))) << name->text().toStdString();
    // U+2026 is the horizontal ellipsis that marks the cut at the end.
    EXPECT_TRUE(name->text().endsWith(QChar(0x2026))) << name->text().toStdString();
    EXPECT_LE(name->fontMetrics().horizontalAdvance(name->text()), name->contentsRect().width());
    // The cut label stays inside the progress strip.
    EXPECT_LE(name->geometry().right(), progress->rect().right());
    discoverer->gate.complete();
    ASSERT_TRUE(spinUntil([&] { return !progress->isVisible(); }));
}

}  // namespace

#include "main_window_test.moc"
