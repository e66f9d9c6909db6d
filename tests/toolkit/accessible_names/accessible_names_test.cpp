// What a screen reader reads (the accessible interfaces that AT-SPI serves):
// every field, box and button of every page, panel, chooser and dialog has a
// name, and no two fields of one of them read the same; cells that show a box
// or an icon say what they are; numbers say what they count; a configure row
// reads its error line.

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QRadioButton>
#include <QTabBar>
#include <QToolButton>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/fake_miner.h"
#include "tests/support/page_fixture.h"
#include "tests/support/scripted_file_dialogs.h"
#include "toolkit/bloc/background_job.h"
#include "toolkit/bloc/miners_cubit.h"
#include "toolkit/bloc/network_ranges_cubit.h"
#include "toolkit/screens/logs/logs_screen.h"
#include "toolkit/screens/main/unlock_counter.h"
#include "toolkit/screens/miners_export/configure_miners_export_helper.h"
#include "toolkit/screens/network_ranges/edit_network_range.h"
#include "toolkit/screens/network_ranges/network_ranges_screen.h"
#include "toolkit/screens/settings/settings_screen.h"
#include "toolkit/screens/task_history/task_history_screen.h"
#include "toolkit/store/key_value_store.h"
#include "toolkit/util/overlay_host.h"
#include "toolkit/view/clone_settings/settings_to_clone_screen.h"
#include "toolkit/view/component/app_page.h"
#include "toolkit/view/component/orderable_table/item_list_configuration_overlay.h"
#include "toolkit/view/dialog/dialog_add_api_key.h"
#include "toolkit/view/dialog/dialog_password_change.h"
#include "toolkit/view/dialog/dialog_remove_api_key.h"
#include "toolkit/view/dialog/dialog_unlock.h"
#include "toolkit/view/install_firmware/install_firmware_screen.h"
#include "toolkit/view/install_firmware/remembered_install_values.h"
#include "toolkit/view/miner_configure_screen.h"
#include "toolkit/view/miner_settings_model.h"
#include "toolkit/view/pool_settings/pool_change_slots.h"
#include "toolkit/view/pool_settings/pool_settings_page.h"
#include "toolkit/view/update_firmware/update_firmware_screen.h"

using nlohmann::ordered_json;
using test_support::spinUntil;

namespace {

// Class name and object name, for failure messages, e.g. QCheckBox "" for a box with no object
// name.
std::string describe(const QWidget* widget) {
    return QStringLiteral("%1 \"%2\"").arg(QLatin1String(widget->metaObject()->className()), widget->objectName()).toStdString();
}

// The name a screen reader reads. On Linux a drop-down's name is its current
// value, so what names it is its own name or the label it is the buddy of.
QString nameOf(QWidget* widget) {
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(widget);
    // A widget with no accessible interface reads as having no name, which expectNamed reports.
    if (iface == nullptr) return {};
    if (qobject_cast<QComboBox*>(widget) != nullptr) {
        if (!widget->accessibleName().isEmpty()) return widget->accessibleName();
        const auto labels = iface->relations(QAccessible::Label);
        // The label whose buddy the box is supplies the name through the Label relation; only the
        // first such label counts.
        return labels.isEmpty() ? QString() : labels.first().first->text(QAccessible::Name);
    }
    // Trimmed, so a name made only of spaces counts as missing.
    return iface->text(QAccessible::Name).trimmed();
}

// The description is the second half of the uniqueness key: two fields may share a name if their
// descriptions differ.
QString descriptionOf(QWidget* widget) {
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(widget);
    return iface == nullptr ? QString() : iface->text(QAccessible::Description);
}

// A part of another control (the line edit of a drop-down, a tab bar's
// scroll arrows, a line edit's action buttons, a table's headers) is not a
// control of its own.
bool isPart(const QWidget* widget, const QWidget* root) {
    // Walks up from the parent and stops before root, so when the root itself is an item view or a
    // drop-down, its own children still count as controls.
    for (const QWidget* up = widget->parentWidget(); up != nullptr && up != root; up = up->parentWidget()) {
        if (qobject_cast<const QComboBox*>(up) || qobject_cast<const QAbstractSpinBox*>(up) ||
            qobject_cast<const QLineEdit*>(up) || qobject_cast<const QTabBar*>(up) ||
            qobject_cast<const QAbstractItemView*>(up)) {
            return true;
        }
    }
    return false;
}

// Only these kinds must read apart from one another; buttons and item views need a name but may
// share it.
bool isField(const QWidget* widget) {
    return qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QCheckBox*>(widget) ||
           qobject_cast<const QRadioButton*>(widget) || qobject_cast<const QComboBox*>(widget);
}

// The controls under the root, shown or not (a hidden one is shown in
// another state: an "Edit" pool, a ticked override, the other unlock kind).
std::vector<QWidget*> controlsOf(QWidget* root) {
    std::vector<QWidget*> found;
    // findChildren searches all descendants, hidden ones included.
    for (QWidget* widget : root->findChildren<QWidget*>()) {
        if (isPart(widget, root)) continue;
        if (isField(widget) || qobject_cast<QAbstractButton*>(widget) != nullptr ||
            qobject_cast<QAbstractItemView*>(widget) != nullptr) {
            found.push_back(widget);
        }
    }
    return found;
}

// Every control has a name; no two fields read the same name and description.
void expectNamed(QWidget* root, std::size_t expectedFields = 0) {
    // Maps each (name, description) pair to the first control that read it, so the message for a
    // duplicate can name both controls.
    std::map<std::pair<QString, QString>, std::string> fields;
    std::size_t fieldCount = 0;
    for (QWidget* control : controlsOf(root)) {
        const QString name = nameOf(control);
        EXPECT_FALSE(name.isEmpty()) << describe(control) << " has no accessible name";
        // A field with no name counts neither toward the lower bound nor as a duplicate, so it is
        // reported only once.
        if (!isField(control) || name.isEmpty()) continue;
        ++fieldCount;
        const auto key = std::make_pair(name, descriptionOf(control));
        // On a repeated key, emplace keeps the first entry and returns added as false; it then
        // points at that first control.
        const auto [it, added] = fields.emplace(key, describe(control));
        EXPECT_TRUE(added) << describe(control) << " reads \"" << name.toStdString() << "\" as " << it->second
                           << " does";
    }
    // expectedFields is a lower bound; at the default of 0 this check always passes.
    EXPECT_GE(fieldCount, expectedFields) << "fields found under " << describe(root);
}

// Cells that show only a box or an icon say what they are.
void expectCellsNamed(QAbstractItemView* view) {
    QAbstractItemModel* model = view->model();
    // These ASSERTs return from this function only; the calling test goes on.
    ASSERT_NE(model, nullptr);
    ASSERT_GT(model->rowCount(), 0);
    for (int row = 0; row < model->rowCount(); ++row) {
        for (int column = 0; column < model->columnCount(); ++column) {
            const QModelIndex index = model->index(row, column);
            // A cell counts when it has a check state, an icon or display text; cells with none of
            // these are skipped.
            const bool showsSomething = index.data(Qt::CheckStateRole).isValid() ||
                                        index.data(Qt::DecorationRole).isValid() ||
                                        !index.data(Qt::DisplayRole).toString().isEmpty();
            if (!showsSomething) continue;
            // The accessible text is used when present, and the display text otherwise. A cell
            // that shows only a box or an icon has no display text, so it fails unless it sets
            // AccessibleTextRole.
            const QString text = index.data(Qt::AccessibleTextRole).toString().isEmpty()
                                     ? index.data(Qt::DisplayRole).toString()
                                     : index.data(Qt::AccessibleTextRole).toString();
            EXPECT_FALSE(text.trimmed().isEmpty()) << "cell " << row << "," << column << " of " << describe(view);
        }
    }
}

// The page's own controls (its title bar is the frame's).
QWidget* contentOf(QWidget* page) {
    auto* framed = qobject_cast<AppPage*>(page);
    // A page that is not an AppPage, or an AppPage with no body, is checked whole.
    return framed != nullptr && framed->body() != nullptr ? framed->body() : page;
}

class AccessibleNamesTest : public page_test::PageFixture {
protected:
    void SetUp() override {
        // Run before the base SetUp, so whatever state earlier tests left in these two is cleared
        // before any page of this test opens.
        PoolChangeSlots::resetForTesting();
        RememberedInstallValues::resetForTesting();
        PageFixture::SetUp();
        ASSERT_TRUE(storeDir.isValid());
        store = KeyValueStore::open(storeDir.path());
        ranges = std::make_shared<NetworkRangesCubit>(dialogs, store);
        // Overlays inserted later, such as the column chooser, go through the host attached to
        // this window.
        OverlayHost::attach(window.get());
    }

    void TearDown() override {
        PageFixture::TearDown();
        // The base fixture tears down first; background jobs are then waited for before the ranges
        // cubit is released.
        BackgroundJob::waitForAll();
        ranges.reset();
    }

    QWidget* push(QWidget* page) {
        // Returns the page, so an open lambda can push it and hand it back in one expression.
        navigator->push(page);
        return page;
    }

    static std::shared_ptr<FakeMiner> miner(const QString& ip, MinerTypeEnum type) {
        auto m = FakeMiner::create(ip, type);
        m->readings.unlocked = true;
        m->readings.model = QStringLiteral("S19");
        return m;
    }

    QTemporaryDir storeDir;
    std::shared_ptr<KeyValueStore> store;
    std::shared_ptr<ScriptedFileDialogs> dialogs = std::make_shared<ScriptedFileDialogs>();
    std::shared_ptr<NetworkRangesCubit> ranges;
};

TEST_F(AccessibleNamesTest, EveryControlOfEveryPageHasANameOfItsOwn) {
    const std::vector<std::shared_ptr<Miner>> antminers{miner(QStringLiteral("127.0.0.31"), MinerTypeEnum::stockAntminer),
                                                        miner(QStringLiteral("127.0.0.32"), MinerTypeEnum::stockAntminer)};
    const ordered_json settings = {{"miner", {{"cooling", {{"mode", "auto"}, {"fan", 60}}},
                                              {"overclock", {{"preset", "p1"}, {"mode", "auto"}}}}},
                                   {"network", {{"dhcp", true}}}};
    struct Case {
        const char* what;
        std::function<QWidget*()> open;
        std::size_t fields;  // at least
    };
    // Each case opens one page, panel or dialog and gives the least number of fields it must have.
    // The sums spell out the parts; for example, the range panel's 2 + 2 + 1 + 16 + 10 is 31.
    const std::vector<Case> cases{
        {"network ranges", [&] { return push(new NetworkRangesScreen(ranges)); }, 1},
        {"range panel",
         [&] {
             auto* panel = new EditNetworkRange(ranges, std::make_shared<const NetworkRange>(
                                                            QStringLiteral("10.0.0.1-5"), QStringLiteral("a"), true));
             // The panel opens over the current top page instead of being pushed, so the
             // closePanel branch below closes it.
             panel->open(navigator->top());
             return panel;
         },
         // range, description, 2 overrides, skip unknown, 4 x (enabled, method, login, password), 5 x (box, field)
         2 + 2 + 1 + 16 + 10},
        {"application settings",
         [&] { return push(new SettingsScreen(SettingsService::instance(), dialogs, ranges)); },
         // 5 timeouts, 2 miners service, restore, skip, 16 unlock, 4 display timeouts, 2 levels, limit, 3 advanced
         5 + 2 + 2 + 16 + 4 + 2 + 1 + 3},
        {"configure miners", [&] { return push(new MinerConfigureScreen(antminers, dialogs)); }, 6},
        {"pools", [&] { return push(new PoolSettingsPage(2, QStringLiteral("S19"), std::nullopt)); }, 3 * 4},
        {"clone settings",
         [&] {
             return push(new SettingsToCloneScreen(settings, ordered_json{{"w", 1}}, false,
                                                   {QStringLiteral("127.0.0.31")}));
         },
         1 + 9},
        {"update firmware", [&] { return push(new UpdateFirmwareScreen(antminers, dialogs)); }, 3},
        {"install firmware", [&] { return push(new InstallFirmwareScreen(antminers, dialogs)); }, 5},
        {"task history", [&] { return push(new TaskHistoryScreen(tasks)); }, 0},
        {"logs", [&] { return push(new LogsScreen); }, 0},
        {"unlock dialog", [&] { return new UnlockDialog(navigator->top()); }, 3},
        {"add api key", [&] { return new AddApiKeyDialog(2, QStringLiteral("S19"), navigator->top()); }, 2},
        {"remove api key", [&] { return new RemoveApiKeyDialog(2, QStringLiteral("S19"), navigator->top()); }, 1},
        {"change password", [&] { return new ChangePasswordAlertDialog(2, QStringLiteral("S19"), navigator->top()); },
         3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QWidget* opened = c.open();
        ASSERT_NE(opened, nullptr);
        expectNamed(contentOf(opened), c.fields);
        // Closing follows how each was opened: the range panel closes itself, a pushed page is
        // popped unless it is home, and anything else is deleted.
        if (auto* panel = qobject_cast<EditNetworkRange*>(opened)) {
            panel->closePanel();
        } else if (opened == navigator->top() && opened != home) {
            navigator->pop();
        } else {
            delete opened;
        }
        // A millisecond of event loop lets work queued by the close run before the next case
        // opens.
        test_support::spinFor(std::chrono::milliseconds(1));
    }
}

TEST_F(AccessibleNamesTest, TheColumnAndExportChoosersNameEachBoxByItsItem) {
    QStringList names{QStringLiteral("IP"), QStringLiteral("Model"), QStringLiteral("Uptime")};
    auto subject = std::make_shared<ItemConfigurationsSubject>(ItemConfigurationList::defaults(3));
    // Three item names; each is shown by a box named configurationVisible followed by its index, 0
    // to 2.
    auto* overlay = new ItemListConfigurationOverlay(subject, QStringLiteral("Columns"), names, [] {});
    OverlayHost::of(window.get())->insert(overlay);
    // The 3 is the three boxes, each of which must read its own item's name, as checked next.
    expectNamed(overlay, 3);
    for (int p = 0; p < 3; ++p) {
        auto* box = overlay->findChild<QCheckBox*>(QStringLiteral("configurationVisible%1").arg(p));
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(nameOf(box), names[p]);
    }
    overlay->deleteLater();

    auto* helper = new ConfigureMinersExportHelper(window.get(), {miner(QStringLiteral("127.0.0.33"),
                                                                        MinerTypeEnum::quorrel)},
                                                   dialogs);
    QPointer<ConfigureMinersExportHelper> guard(helper);
    helper->show();
    // The export chooser's fields live in its overlay entry, which must exist once the helper is
    // shown.
    ASSERT_NE(helper->overlayEntry(), nullptr);
    expectNamed(helper->overlayEntry(), 26);
    helper->close();
}

TEST_F(AccessibleNamesTest, RangeCellsWithABoxOrAnIconSayWhatTheyAre) {
    ranges->addNetwork(NetworkRange(QStringLiteral("10.0.0.1-5"), QString(), true));
    ranges->addNetwork(NetworkRange(QStringLiteral("10.0.1.1"), QStringLiteral("b"), false));
    auto* page = new NetworkRangesScreen(ranges);
    push(page);
    // The table model fills from the cubit, so the test waits for both rows before reading cells.
    ASSERT_TRUE(spinUntil([&] { return page->tableModel()->rowCount() == 2; }));
    auto* table = page->findChild<QAbstractItemView*>(QStringLiteral("networkRangesTable"));
    expectCellsNamed(table);
    EXPECT_EQ(page->tableModel()->index(0, 0).data(Qt::AccessibleTextRole).toString(),
              QStringLiteral("Use 10.0.0.1-5"));
}

TEST_F(AccessibleNamesTest, TheLockCountsSayWhatTheyCount) {
    auto miners = std::make_shared<MinersCubit>();
    UnlockCounter counter(miners);
    struct Case {
        int locked;
        int unlocked;
    };
    // Each case sets how many fakes read locked and how many unlocked. The trace shows both as one
    // number, e.g. 41 for four locked and one unlocked.
    for (const Case c : {Case{3, 0}, Case{0, 2}, Case{4, 1}}) {
        SCOPED_TRACE(c.locked * 10 + c.unlocked);
        MinersCubitState state;
        for (int i = 0; i < c.locked + c.unlocked; ++i) {
            auto m = FakeMiner::create(QStringLiteral("127.0.0.%1").arg(40 + i), MinerTypeEnum::quorrel);
            // The first c.locked fakes are locked: for Case{4, 1}, addresses .40 to .43 are locked
            // and .44 is unlocked.
            m->readings.unlocked = i >= c.locked;
            state.miners.push_back(m);
        }
        // The counter is given each state directly, so each case replaces the previous counts.
        counter.showState(state);
        EXPECT_EQ(nameOf(counter.findChild<QLabel*>(QStringLiteral("lockedCount"))),
                  QStringLiteral("Locked miners: %1").arg(c.locked));
        EXPECT_EQ(nameOf(counter.findChild<QLabel*>(QStringLiteral("unlockedCount"))),
                  QStringLiteral("Unlocked miners: %1").arg(c.unlocked));
    }
}

// The row of a miner whose reboot failed reads the error line, as the
// screen reader's list item.
TEST_F(AccessibleNamesTest, AConfigureRowReadsItsErrorLine) {
    const auto devices = std::vector{sim.addDevice(QStringLiteral("quorrel")), sim.addDevice(QStringLiteral("quorrel"))};
    // Only the second device answers the reboot POST with an error status, so only its row should
    // get an error line.
    devices[1]->addFault(
        device_simulator::FaultRule::make(device_simulator::FaultRule::errorStatus, "/api/v1/system/reboot", "POST"));
    const auto miners = discover(devices);
    ASSERT_EQ(miners.size(), 2u);
    auto* page = new MinerConfigureScreen(miners, dialogs);
    push(page);
    // runTask waits for the reboot of both miners to end; the history check then waits for the
    // task to be recorded.
    test_support::runTask(service->reboot({miners[0]->ip(), miners[1]->ip()}));
    ASSERT_TRUE(historyReaches(1));
    auto* list = page->findChild<QListView*>(QStringLiteral("minerList"));
    const auto rowOf = [&](const std::shared_ptr<Miner>& m) {
        // The model's row order need not match the discovery order, so each miner's row is found
        // by comparing pointers.
        const auto& rows = page->model()->rows();
        return static_cast<int>(std::find(rows.begin(), rows.end(), m) - rows.begin());
    };
    const QModelIndex failed = page->model()->index(rowOf(miners[1]));
    // The error text can reach the model after the task ends, so the loop spins until it shows.
    ASSERT_TRUE(spinUntil([&] { return !failed.data(MinerSettingsModel::ErrorTextRole).toString().isEmpty(); }));
    QAccessibleInterface* view = QAccessible::queryAccessibleInterface(list);
    ASSERT_NE(view, nullptr);
    // The list must expose one accessible child per row.
    ASSERT_EQ(view->childCount(), 2);
    for (int row = 0; row < 2; ++row) {
        SCOPED_TRACE(row);
        const QModelIndex index = page->model()->index(row);
        const QString read = view->child(row)->text(QAccessible::Name);
        // Each row reads its display text first. "Reboot: " appears only in a row with an error,
        // and that row's read ends with its error text.
        EXPECT_TRUE(read.startsWith(index.data(Qt::DisplayRole).toString())) << read.toStdString();
        const QString error = index.data(MinerSettingsModel::ErrorTextRole).toString();
        EXPECT_EQ(read.contains(QStringLiteral("Reboot: ")), !error.isEmpty()) << read.toStdString();
        if (!error.isEmpty()) EXPECT_TRUE(read.endsWith(error)) << read.toStdString();
    }
}

}  // namespace
