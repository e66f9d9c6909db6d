// Starts the window offscreen against simulated devices of every family,
// drives it to each screen and writes one PNG per screen, named after the
// screen's objectName:  screenshots --out DIR
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QCommandLineParser>
#include <QDir>
#include <QPushButton>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>

#include "tools/device_simulator/device_simulator.h"
#include "tools/screenshots/configure_screens.h"
#include "tools/screenshots/firmware_pages_shots.h"
#include "tools/screenshots/screen_driver.h"
#include "toolkit/app/app_theme.h"
#include "toolkit/app/quorrel_toolkit_app.h"
#include "toolkit/bloc/miners_cubit.h"
#include "toolkit/bloc/network_ranges_cubit.h"
#include "toolkit/bloc/settings_cubit.h"
#include "toolkit/bloc/state_holders.h"
#include "toolkit/screens/common/invalid_timeout_settings_dialog.h"
#include "toolkit/screens/common/yes_no_dialog.h"
#include "toolkit/screens/logs/logs_screen.h"
#include "toolkit/screens/miners_export/configure_miners_export_helper.h"
#include "toolkit/screens/network_ranges/edit_network_range.h"
#include "toolkit/screens/network_ranges/network_ranges_screen.h"
#include "toolkit/screens/network_ranges/range_input.h"
#include "toolkit/screens/settings/settings_screen.h"
#include "toolkit/screens/main/main_screen.h"
#include "toolkit/screens/main/miners_empty_view.h"
#include "toolkit/screens/main/miners_list.h"
#include "toolkit/screens/task_history/task_history_screen.h"
#include "toolkit/store/key_value_store.h"
#include "toolkit/util/navigator.h"
#include "toolkit/util/overlay_host.h"
#include "toolkit/view/component/orderable_table/orderable_table.h"
#include "toolkit/view/dialog/dialog_none_unlocked.h"
#include "toolkit/view/dialog/dialog_unlock.h"
#include "toolkit_services/services/miners_service/miners_service.h"
#include "toolkit_services/services/miners_task_service/miners_task_service.h"
#include "toolkit_services/services/notification_service/notification_service.h"
#include "toolkit_services/util/detach.h"

namespace {

// Starts from AppSettings::defaults and replaces only the unlock, miners-service and logging
// parts. Unlock falls back to UnlockSettings::defaults when the defaults carry none, and logging
// is raised to trace. The other copyWith arguments are nullopt.
AppSettings toolSettings() {
    const AppSettings defaults = AppSettings::defaults();
    UnlockSettings unlock = defaults.unlock.value_or(UnlockSettings::defaults()).copyWith(false, false);
    auto logging = defaults.logging.copyWith(std::nullopt, std::nullopt, std::nullopt, LogLevel::trace);
    auto service = defaults.minersService.copyWith(5.0, 3);
    return defaults.copyWith(std::nullopt, unlock, std::nullopt, std::nullopt, service, logging);
}

// A range's side panel scrolled to its timeouts: the override ticked, only
// "Send file" ticked, the other four fields disabled.
void saveRangePanelDisabledFields(ScreenDriver& driver, QuorrelToolkitApp& toolkit, QWidget* window) {
    // Several widgets can carry the same objectName, for example on pages not shown, so only the
    // first visible one is used.
    auto findVisible = [window](const QString& name) -> QWidget* {
        for (auto* w : window->findChildren<QWidget*>(name)) {
            if (w->isVisible()) return w;
        }
        return nullptr;
    };
    // The cast relies on networkRangesPage returning a NetworkRangesScreen.
    auto* ranges = static_cast<NetworkRangesScreen*>(toolkit.mainScreenActions().networkRangesPage());
    toolkit.navigator()->push(ranges);
    // Rows load asynchronously. The panel is opened by activating column 2 of the first row after
    // up to five seconds, even if the table stayed empty.
    ScreenDriver::waitFor([&] { return ranges->tableModel()->rowCount() > 0; }, std::chrono::seconds(5));
    ranges->tableModel()->activate(0, 2);
    ScreenDriver::settle();
    // Clicks the override first, then the send-file box, with a 50 ms settle between so each click
    // takes effect before the next.
    for (const char* name : {"overrideNetworkTimeout", "timeoutEnabled_sendFile"}) {
        if (auto* box = qobject_cast<QCheckBox*>(findVisible(QLatin1String(name)))) box->click();
        ScreenDriver::settle(std::chrono::milliseconds(50));
    }
    if (auto* scroll = qobject_cast<QScrollArea*>(findVisible(QStringLiteral("editNetworkRangeScroll")))) {
        if (auto* field = findVisible(QStringLiteral("timeout_detectConnectionField"))) {
            // mapTo gives the field's y inside the scrolled content; subtracting 40 leaves it 40
            // pixels below the top. A field at y 900 gives a scroll value of 860.
            scroll->verticalScrollBar()->setValue(field->mapTo(scroll->widget(), QPoint()).y() - 40);
        }
    }
    ScreenDriver::settle();
    driver.save(window, QStringLiteral("editNetworkRangeDisabledFields"));
    // The side panel is closed before the page is popped, so a later visit to the ranges page
    // starts without it.
    if (auto* panel = ranges->editPanel()) panel->closePanel();
    toolkit.navigator()->pop();
    ScreenDriver::settle();
}

// The main window with two result cards up, at 1280 by 800 and at 1024 by 768.
void saveMainScreenWithTwoCards(ScreenDriver& driver, QWidget* window) {
    // Two cards of different kinds are added so both styles appear together.
    NotificationService::instance().add(std::make_shared<SuccessNotification>(
        QStringLiteral("Task successfully completed"), QStringLiteral("Reboot task where completed")));
    NotificationService::instance().add(std::make_shared<WarningNotification>(
        QStringLiteral("Task completed with errors"),
        QStringLiteral("Restart task where completed with errors\nSuccess: 4\nErrors: 4\nError rate: 50%")));
    // The size is kept and restored after both shots, so later screens are taken at the window's
    // own size.
    const QSize size = window->size();
    for (const QSize shot : {QSize(1280, 800), QSize(1024, 768)}) {
        window->resize(shot);
        ScreenDriver::settle();
        // Names follow the size, giving mainScreenTwoCards1280x800 and mainScreenTwoCards1024x768.
        driver.save(window, QStringLiteral("mainScreenTwoCards%1x%2").arg(shot.width()).arg(shot.height()));
    }
    window->resize(size);
    // Removes the front card until none are left, so no card carries over into the next screens.
    while (!NotificationService::instance().notifications().empty()) {
        NotificationService::instance().remove(NotificationService::instance().notifications().front());
    }
    ScreenDriver::settle();
}

// The column overlay of the miners table (26 rows) at the window's size: as
// opened, after a first tick, and with its rows scrolled to the end.
void saveColumnOverlayScreens(ScreenDriver& driver, QWidget* window, OrderableTable* table) {
    // The overlay is looked up after settle; if none was opened, none of the three shots is taken.
    table->displayConfigurationDialog();
    ScreenDriver::settle();
    auto* overlay = table->configurationOverlay();
    if (overlay == nullptr) return;
    driver.save(window, QStringLiteral("configurationOverlay"));
    // Ticks the box named configurationVisible4, if present, for the second shot.
    if (auto* box = overlay->findChild<QCheckBox*>(QStringLiteral("configurationVisible4"))) box->click();
    ScreenDriver::settle();
    driver.save(window, QStringLiteral("configurationOverlayTicked"));
    if (auto* rows = overlay->findChild<QScrollArea*>(QStringLiteral("configurationRowsScroll"))) {
        // Scrolls the rows to the maximum, which shows the last rows for the third shot.
        rows->verticalScrollBar()->setValue(rows->verticalScrollBar()->maximum());
    }
    ScreenDriver::settle();
    driver.save(window, QStringLiteral("configurationOverlayScrolled"));
    // reset is called before the overlay is taken off the window's OverlayHost.
    overlay->reset();
    OverlayHost::of(window)->remove(overlay);
    ScreenDriver::settle();
}

// The export chooser, the settings page with its tabs and refusal, the
// network ranges page with its side panel and question.
void saveSettingsAndRangesScreens(ScreenDriver& driver, QuorrelToolkitApp& toolkit, QWidget* window) {
    auto* navigator = toolkit.navigator();
    MainScreenActions actions = toolkit.mainScreenActions();
    // Same visible-first lookup as in saveRangePanelDisabledFields, for names shared by hidden
    // widgets.
    auto findVisible = [window](const QString& name) -> QWidget* {
        for (auto* w : window->findChildren<QWidget*>(name)) {
            if (w->isVisible()) return w;
        }
        return nullptr;
    };

    // Cards of earlier screens would hide parts of these.
    while (!NotificationService::instance().notifications().empty()) {
        NotificationService::instance().remove(NotificationService::instance().notifications().front());
    }
    ScreenDriver::settle();

    // Opens the export chooser over the main screen. The scrolled shot is only taken when a
    // visible rows scroll exists.
    actions.exportMinersList(toolkit.mainScreen());
    ScreenDriver::settle();
    driver.save(window, QStringLiteral("minersExport"));
    if (auto* scroll = findVisible(QStringLiteral("configurationRowsScroll"))) {
        if (auto* area = qobject_cast<QScrollArea*>(scroll)) {
            area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
        }
        ScreenDriver::settle();
        driver.save(window, QStringLiteral("minersExportScrolled"));
    }
    // Closes the helper found in the window before the settings page is pushed.
    if (auto* helper = window->findChild<ConfigureMinersExportHelper*>()) helper->close();
    ScreenDriver::settle();

    auto* settings = static_cast<SettingsScreen*>(actions.settingsPage());
    navigator->push(settings);
    ScreenDriver::settle();
    driver.save(window, QStringLiteral("settingsScreen"));
    auto* tabs = settings->findChild<QTabWidget*>(QStringLiteral("settingsTabs"));
    // Index 1 and index 2 of settingsTabs are shot as the notifications and advanced tabs.
    tabs->setCurrentIndex(1);
    ScreenDriver::settle();
    driver.save(window, QStringLiteral("notificationsTab"));
    tabs->setCurrentIndex(2);
    settings->advancedController().threadCountInput->setText(QStringLiteral("11"));
    ScreenDriver::settle();
    driver.save(window, QStringLiteral("advancedTab"));
    // The thread count goes back to 2 before saving, and 600 is added to the Send file timeout.
    // The wait below then looks for invalidTimeoutDialog after the save.
    settings->advancedController().threadCountInput->setText(QStringLiteral("2"));
    settings->minersController().timeoutsController->input(QStringLiteral("Send file"))->textController.add(
        QStringLiteral("600"));
    if (auto* save = findVisible(QStringLiteral("saveSettings"))) QMetaObject::invokeMethod(save, "click");
    ScreenDriver::waitFor([&] { return findVisible(QStringLiteral("invalidTimeoutDialog")) != nullptr; },
                          std::chrono::seconds(5));
    ScreenDriver::settle();
    // The dialog is accepted after its shot, and the settings page is popped afterward.
    if (auto* dialog = window->findChild<InvalidTimeoutSettingsDialog*>()) {
        driver.save(dialog);
        dialog->accept();
    }
    navigator->pop();
    ScreenDriver::settle();

    // A range that is not in use (so not scanned), with a description.
    toolkit.holders()->networkRanges()->addNetwork(NetworkRange(QStringLiteral("127.0.1.0-255"), QStringLiteral("rack A")));
    auto* ranges = static_cast<NetworkRangesScreen*>(actions.networkRangesPage());
    navigator->push(ranges);
    ScreenDriver::waitFor([&] { return ranges->tableModel()->rowCount() > 1; }, std::chrono::seconds(5));
    if (auto* input = ranges->rangeInput()) {
        // 300 is not a valid IPv4 octet; the text is submitted so the page's response to it is in
        // the shot.
        input->lineEdit()->setText(QStringLiteral("10.0.0.300"));
        input->handleSubmission(input->lineEdit()->text());
    }
    ScreenDriver::settle();
    driver.save(window, QStringLiteral("networkRangesScreen"));
    // The smallest window still shows every control.
    const QSize size = window->size();
    // Shot at kMinimumWindowSize, then the saved size is restored.
    window->resize(QuorrelToolkitApp::kMinimumWindowSize);
    ScreenDriver::settle();
    driver.save(window, QStringLiteral("networkRangesScreenSmallest"));
    window->resize(size);
    ScreenDriver::settle();
    // Finds the row of the range added above. The last match wins, and row 0 is used when none
    // matches.
    int row = 0;
    const auto& items = ranges->tableModel()->items();
    for (size_t i = 0; i < items.size(); ++i) {
        if (items[i]->query() == QLatin1String("127.0.1.0-255")) row = static_cast<int>(i);
    }
    ranges->tableModel()->activate(row, 2);
    ScreenDriver::settle();
    // Ticks both overrides and then one box under each, with 50 ms between clicks, before the
    // panel shot.
    for (const char* name : {"overrideUnlockMethod", "overrideNetworkTimeout", "unlockEnabled_quorrel",
                             "timeoutEnabled_sendFile"}) {
        if (auto* box = qobject_cast<QCheckBox*>(findVisible(QLatin1String(name)))) box->click();
        ScreenDriver::settle(std::chrono::milliseconds(50));
    }
    ScreenDriver::settle();
    driver.save(window, QStringLiteral("editNetworkRange"));
    // The delete question is shot and then rejected, so the range stays for
    // saveRangePanelDisabledFields.
    if (auto* remove = findVisible(QStringLiteral("editRangeDelete"))) QMetaObject::invokeMethod(remove, "click");
    ScreenDriver::waitFor([&] { return findVisible(QStringLiteral("yesNoDialog")) != nullptr; }, std::chrono::seconds(5));
    ScreenDriver::settle();
    if (auto* question = qobject_cast<YesNoDialog*>(findVisible(QStringLiteral("yesNoDialog")))) {
        driver.save(question);
        question->reject();
    }
    if (auto* panel = ranges->editPanel()) panel->closePanel();
    navigator->pop();
    ScreenDriver::settle();
}

}  // namespace

int main(int argc, char** argv) {
    // Must be set before QApplication is built, since the platform plug-in is chosen then.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    // Data and cache paths point into the temporary dir, which is removed when home goes out of
    // scope at the end of main.
    qputenv("XDG_DATA_HOME", home.filePath(QStringLiteral("data")).toLocal8Bit());
    qputenv("XDG_CACHE_HOME", home.filePath(QStringLiteral("cache")).toLocal8Bit());
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addOption({QStringLiteral("out"), QStringLiteral("Folder of the PNG files."), QStringLiteral("DIR")});
    parser.addHelpOption();
    parser.process(app);
    // --out is required; without it, or when the folder cannot be created, the exit code is 2.
    if (!parser.isSet(QStringLiteral("out"))) {
        std::fputs("usage: screenshots --out DIR\n", stderr);
        return 2;
    }
    QDir out(parser.value(QStringLiteral("out")));
    if (!out.mkpath(QStringLiteral("."))) {
        std::fprintf(stderr, "cannot create %s\n", qPrintable(out.path()));
        return 2;
    }
    ScreenDriver driver(out);
    AppTheme::apply(app);

    device_simulator::DeviceSimulator simulator;
    std::vector<QString> ips;
    // Asks for two devices of each of five families, so at most ten. A family that throws is
    // reported and skipped, so ips holds only the devices that were added.
    for (const QString& family : {QStringLiteral("quorrel"), QStringLiteral("antminer"), QStringLiteral("avalon"),
                                 QStringLiteral("whatsminer"), QStringLiteral("cgminer")}) {
        for (int i = 0; i < 2; ++i) {
            try {
                ips.push_back(simulator.addDevice(family)->ip());
            } catch (const std::exception& e) {
                std::fprintf(stderr, "no %s device: %s\n", qPrintable(family), e.what());
            }
        }
    }

    // The store lives in the temporary home and becomes the global instance before the holders
    // read it.
    auto store = KeyValueStore::open(home.filePath(QStringLiteral("store")));
    KeyValueStore::setInstance(store);
    auto holders = std::make_shared<StateHolders>(store);
    // Settings and one range per device (with the true flag) are written before the app is built.
    // The wait makes sure every range is in state first.
    holders->settings()->saveSettings(toolSettings());
    for (const auto& ip : ips) holders->networkRanges()->addNetwork(NetworkRange(ip, QString(), true));
    ScreenDriver::waitFor([&] { return holders->networkRanges()->state().ranges.size() == ips.size(); });

    QuorrelToolkitApp toolkit(holders);
    toolkit.start();
    std::unique_ptr<QWidget> window(toolkit.build());
    // 1280 by 800 is the size most shots use; several helpers restore it after resizing.
    window->resize(1280, 800);
    window->show();
    auto* main = toolkit.mainScreen();
    auto* navigator = toolkit.navigator();

    // The discovery card while the first discovery runs, then the table.
    ScreenDriver::waitFor([&] { return main->minersList()->emptyView()->showsCard(); }, std::chrono::seconds(5));
    driver.save(window.get(), QStringLiteral("minersEmptyView"));
    // found is true once the table has at least as many rows as devices. Otherwise a warning is
    // printed and the shots continue.
    const bool found = ScreenDriver::waitFor([&] {
        auto* model = main->minersList()->model();
        return model != nullptr && model->rowCount() >= static_cast<int>(ips.size());
    });
    if (!found) std::fprintf(stderr, "not every device was found\n");
    // The extra 1.5 seconds lets rows fill in before the main screen shot.
    ScreenDriver::settle(std::chrono::milliseconds(1500));
    driver.save(window.get(), QStringLiteral("mainScreen"));
    saveMainScreenWithTwoCards(driver, window.get());

    // The column overlay.
    if (auto* table = main->minersList()->table()) saveColumnOverlayScreens(driver, window.get(), table);

    // The drawer.
    main->openDrawer();
    ScreenDriver::settle();
    driver.save(window.get(), QStringLiteral("drawerMenu"));
    // Only the layer named drawerMenu is removed, leaving any other overlay layers in place.
    for (auto* layer : OverlayHost::of(window.get())->layers()) {
        if (layer->objectName() == QLatin1String("drawerMenu")) OverlayHost::of(window.get())->remove(layer);
    }

    // The two dialogs of the main window.
    detach(main->unlock(), QStringLiteral("unlock dialog"));
    ScreenDriver::waitFor([] { return qobject_cast<UnlockDialog*>(QApplication::activeModalWidget()); },
                          std::chrono::seconds(5));
    ScreenDriver::settle();
    if (auto* dialog = qobject_cast<UnlockDialog*>(QApplication::activeModalWidget())) {
        driver.save(dialog);
        dialog->reject();
    }
    detach(dialogNoneUnlocked(main), QStringLiteral("none unlocked dialog"));
    ScreenDriver::waitFor([] { return qobject_cast<NoneUnlockedDialog*>(QApplication::activeModalWidget()); },
                          std::chrono::seconds(5));
    ScreenDriver::settle();
    if (auto* dialog = qobject_cast<NoneUnlockedDialog*>(QApplication::activeModalWidget())) {
        driver.save(dialog);
        dialog->accept();
    }

    shootConfigureScreens(driver, toolkit, window.get());

    // An unlock with a wrong password: notification cards, then the history.
    if (auto service = MinersService::instance()) {
        // The detached unlock with a wrong password feeds the task history that the wait below
        // looks for. The three cards are added directly beside it.
        detach(service->unlockMiners(std::nullopt, QStringLiteral("wrong"), false), QStringLiteral("unlock"));
    }
    NotificationService::instance().add(std::make_shared<SuccessNotification>(
        QStringLiteral("Task successfully completed"), QStringLiteral("Reboot task where completed")));
    NotificationService::instance().add(
        std::make_shared<WarningNotification>(std::nullopt, QStringLiteral("A warning without a title")));
    NotificationService::instance().add(std::make_shared<ErrorNotification>(
        QStringLiteral("Task completed with errors"), QStringLiteral("Errors: 2\nError rate: 100%")));
    ScreenDriver::settle(std::chrono::milliseconds(400));
    driver.save(window.get(), QStringLiteral("notificationLayer"));
    auto tasks = MinersTaskService::instance();
    // Waits up to 30 seconds for any task in the history before the history page is built from the
    // same service.
    ScreenDriver::waitFor([&] { return tasks && !tasks->taskHistory().empty(); }, std::chrono::seconds(30));
    navigator->push(new TaskHistoryScreen(tasks));
    ScreenDriver::settle();
    driver.save(window.get(), QStringLiteral("taskHistoryScreen"));
    navigator->pop();

    main->openNetworkRanges();
    ScreenDriver::settle();
    // A depth above 1 means openNetworkRanges pushed a page; it is saved under that page's own
    // objectName and popped.
    if (navigator->depth() > 1) {
        driver.save(window.get(), navigator->top()->objectName());
        navigator->pop();
    }

    navigator->push(new LogsScreen);
    ScreenDriver::settle();
    driver.save(window.get(), QStringLiteral("logsScreen"));
    navigator->pop();

    // Order matters: the settings helper leaves the added range that the next helper opens, and
    // the firmware pages use the temporary home as their scratch folder.
    saveSettingsAndRangesScreens(driver, toolkit, window.get());
    saveRangePanelDisabledFields(driver, toolkit, window.get());
    shootFirmwarePages(driver, window.get(), navigator, QDir(home.path()));

    toolkit.dispose();
    std::printf("%d screens written to %s\n", driver.saved(), qPrintable(out.absolutePath()));
    // The exit code is 1 when no picture was written, 0 otherwise.
    return driver.saved() > 0 ? 0 : 1;
}
