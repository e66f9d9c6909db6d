/*
 * Drives the pool settings, update-firmware and install-firmware pages through the navigator and
 * saves a picture of each, plus the install refusal dialog, a port-error view and the logs page of
 * one install run. The entry point first sets the plug-in environment (only when
 * PLUGIN_STANDIN_FULL is defined). It then removes the notification cards and splits the known
 * miners by type: the quorrel ones feed the pools and update pages, the stock Antminer ones the
 * install page. File pickers are replaced by PreparedDialogs, whose queued paths answer the pages'
 * pick calls in order without a user. Each shot pushes a page, settles, saves and pops, so the
 * navigator ends where it began.
 */
#include "tools/screenshots/firmware_pages_shots.h"

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QWidget>

#include <nlohmann/json.hpp>

#include <cstdio>
#include <deque>
#include <memory>
#include <vector>

#include "tools/screenshots/screen_driver.h"
#include "toolkit/bloc/file_dialogs.h"
#include "toolkit/util/navigator.h"
#include "toolkit/view/install_firmware/install_firmware_logs_screen.h"
#include "toolkit/view/install_firmware/install_firmware_screen.h"
#include "toolkit/view/install_firmware/not_enough_data_dialog.h"
#include "toolkit/view/pool_settings/pool_change_slots.h"
#include "toolkit/view/pool_settings/pool_settings_page.h"
#include "toolkit/view/update_firmware/update_firmware_screen.h"
#include "toolkit_services/models/miners/base/miner.h"
#include "toolkit_services/models/tasks/implementations/install_firmware_task/install_firmware_task.h"
#include "toolkit_services/plugin_support/plugin_library.h"
#include "toolkit_services/services/miners_service/miners_service.h"
#include "toolkit_services/services/miners_task_service/miners_task_service.h"
#include "toolkit_services/services/notification_service/notification_service.h"
#include "toolkit_services/util/detach.h"

namespace {

// Answers every dialog with the next prepared path.
class PreparedDialogs : public FileDialogs {
public:
    // Queued answers, taken front first; once it is empty every dialog call yields nullopt, as a
    // cancelled dialog would.
    std::deque<QString> paths;

    QCoro::Task<std::optional<QString>> openFile(QString, QString) override { co_return next(); }
    QCoro::Task<std::optional<QString>> saveFile(QString, QString) override { co_return next(); }
    QCoro::Task<std::optional<QString>> pickDirectory(QString) override { co_return next(); }

private:
    // Shared by all three dialog overrides, so one queue serves open, save and directory picks
    // alike, in call order.
    std::optional<QString> next() {
        if (paths.empty()) return std::nullopt;
        QString path = paths.front();
        paths.pop_front();
        return path;
    }
};

// Returns an empty list when MinersService has no instance; otherwise keeps the map's iteration
// order of the miners of that type.
std::vector<std::shared_ptr<Miner>> knownOf(MinerTypeEnum type) {
    std::vector<std::shared_ptr<Miner>> out;
    if (auto service = MinersService::instance()) {
        for (const auto& [ip, miner] : service->miners()) {
            if (miner->type() == type) out.push_back(miner);
        }
    }
    return out;
}

void setText(QWidget* page, const char* name, const QString& text) {
    // Does nothing when no QLineEdit has that objectName, so a renamed field leaves the page as it
    // was rather than failing.
    if (auto* edit = page->findChild<QLineEdit*>(QLatin1String(name))) edit->setText(text);
}

void shootPools(ScreenDriver& driver, QWidget* window, Navigator* navigator,
                const std::vector<std::shared_ptr<Miner>>& quorrels) {
    // Slots 1 and 2 are set up as edited entries and slot 3 is marked empty before the page is
    // pushed.
    PoolChange& first = PoolChangeSlots::slot(1);
    first.setMarker(PoolMarker::edit);
    first.setUrl(QStringLiteral("stratum+tcp://pool.example:3333"));
    first.setWorker(QStringLiteral("acct.{ip3}x{ip4}"));
    first.setPass(QStringLiteral("x"));
    PoolChange& second = PoolChangeSlots::slot(2);
    second.setMarker(PoolMarker::edit);
    second.setUrl(QStringLiteral("stratum+tcp://backup.example:3333"));
    second.setWorker(QStringLiteral("acct.{foo}"));
    second.setPass(QStringLiteral("x"));
    PoolChangeSlots::slot(3).setMarker(PoolMarker::empty);
    // The page gets the miner count and the first quorrel's model, or "no data" when there are
    // none.
    const QString model = quorrels.empty() ? QStringLiteral("no data")
                                           : quorrels.front()->description(MinerFieldEnum::model).displayValue();
    navigator->push(new PoolSettingsPage(static_cast<int>(quorrels.size()), model, std::nullopt));
    ScreenDriver::settle();
    driver.save(window, QStringLiteral("poolSettingsPage"));
    navigator->pop();
}

void shootUpdate(ScreenDriver& driver, QWidget* window, Navigator* navigator,
                 const std::vector<std::shared_ptr<Miner>>& quorrels, const QDir& scratch) {
    // A 4096-byte file in the scratch folder gives the picker a real path. The write is skipped if
    // the file cannot be opened, but the path is still queued.
    const QString archive = scratch.filePath(QStringLiteral("quorrel-2024.06.1.tar.gz"));
    QFile file(archive);
    if (file.open(QIODevice::WriteOnly)) file.write(QByteArray(4096, 'q'));
    file.close();
    auto dialogs = std::make_shared<PreparedDialogs>();
    dialogs->paths.push_back(archive);
    auto* page = new UpdateFirmwareScreen(quorrels, dialogs);
    navigator->push(page);
    // pickFirmWareFile consumes the one queued path; settle lets the detached coroutine finish
    // before the save.
    detach(page->pickFirmWareFile(), QStringLiteral("screenshot pick"));
    ScreenDriver::settle();
    driver.save(window, QStringLiteral("updateFirmwareScreen"));
    navigator->pop();
}

// An SSH port out of range: its message under the field; the port comes back.
void shootInstallPortError(ScreenDriver& driver, QWidget* window, InstallFirmwareScreen* page) {
    // Returns without a shot when the page has no field of that name.
    auto* port = page->findChild<QLineEdit*>(QStringLiteral("installSshPort"));
    if (port == nullptr) return;
    // The current port is kept and put back after the shot, so the later install in shootInstall
    // runs with the page's own value.
    const QString shown = port->text();
    // 70000 is above 65535, the largest TCP port, so the install attempt stops at the field check.
    port->setText(QStringLiteral("70000"));
    detach(page->_onInstallFirmware(), QStringLiteral("screenshot install"));
    ScreenDriver::settle();
    driver.save(window, QStringLiteral("installFirmwareScreenPortError"));
    port->setText(shown);
}

void shootInstall(ScreenDriver& driver, QWidget* window, Navigator* navigator,
                  const std::vector<std::shared_ptr<Miner>>& antminers) {
    auto dialogs = std::make_shared<PreparedDialogs>();
    // This queued folder answers _onSelectFirmwaresFolder below.
    dialogs->paths.push_back(QStringLiteral("/srv/firmware/quorrel"));
    auto* page = new InstallFirmwareScreen(antminers, dialogs);
    navigator->push(page);
    detach(page->_onSelectFirmwaresFolder(), QStringLiteral("screenshot folder"));
    setText(page, "installFirmwareVersion", QStringLiteral("2024.06.1"));
    ScreenDriver::settle();
    // Without a name: the refusal.
    detach(page->_onInstallFirmware(), QStringLiteral("screenshot install"));
    // Waits up to five seconds for the refusal to become the active modal widget. The cast is
    // repeated after settle, so a missing dialog just skips this shot.
    ScreenDriver::waitFor([] { return qobject_cast<NotEnoughDataDialog*>(QApplication::activeModalWidget()); },
                          std::chrono::seconds(5));
    ScreenDriver::settle();
    if (auto* dialog = qobject_cast<NotEnoughDataDialog*>(QApplication::activeModalWidget())) {
        driver.save(dialog);
        dialog->accept();
    }
    // With the name filled in, the next _onInstallFirmware call gets past the refusal.
    setText(page, "installFirmwareName", QStringLiteral("quorrel"));
    ScreenDriver::settle();
    driver.save(window, QStringLiteral("installFirmwareScreen"));
    shootInstallPortError(driver, window, page);

    auto tasks = MinersTaskService::instance();
    // The history length before the run lets the wait tell a new task from older ones.
    const std::size_t before = tasks ? tasks->taskHistory().size() : 0;
    detach(page->_onInstallFirmware(), QStringLiteral("screenshot install"));
    // Uses waitFor's default timeout. Without a task service, or with no new history entry, a line
    // goes to stderr and the logs page is not shot.
    if (!tasks || !ScreenDriver::waitFor([&] { return tasks->taskHistory().size() > before; })) {
        std::fputs("the install did not end: no logs page\n", stderr);
        return;
    }
    // Takes the newest history entry; if it is not an InstallFirmwareTask the function returns
    // without the logs page.
    auto install = std::dynamic_pointer_cast<InstallFirmwareTask>(tasks->taskHistory().back());
    if (!install) return;
    navigator->push(new InstallFirmwareLogsScreen(install));
    ScreenDriver::settle();
    driver.save(window, QStringLiteral("installFirmwareLogsScreen"));
    navigator->pop();
}

// Points the plug-in bridge at the stand-in, which logs a few lines per miner.
void useStandin(const QDir& scratch) {
#ifdef PLUGIN_STANDIN_FULL
    // Three log events, each followed by a 20 ms sleep entry, so the array holds six steps.
    nlohmann::json events = nlohmann::json::array();
    for (const char* line : {"Connecting over SSH", "Uploading firmware files", "Installing, the miner reboots"}) {
        events.push_back({{"event", {{"event", "log"}, {"message", {{"message", line}, {"logLevel", "info"}}}}}});
        events.push_back({{"sleepMs", 20}});
    }
    const QString scenario = scratch.filePath(QStringLiteral("standin_scenario.json"));
    QFile file(scenario);
    if (file.open(QIODevice::WriteOnly)) {
        // The events are nested under the install_firmware key and then "*". A file that fails to
        // open is not written, but the variables below are still set.
        const nlohmann::json steps = {{"install_firmware", {{"*", {{{"events", events}}}}}}};
        file.write(QByteArray::fromStdString(steps.dump()));
    }
    // Points PluginLibrary's path variable at the compiled-in library and passes the scenario path
    // to it in the environment.
    qputenv(PluginLibrary::pathVariable, PLUGIN_STANDIN_FULL);
    qputenv("PLUGIN_STANDIN_SCENARIO", scenario.toLocal8Bit());
#else
    Q_UNUSED(scratch);
#endif
}

}  // namespace

void shootFirmwarePages(ScreenDriver& driver, QWidget* window, Navigator* navigator, const QDir& scratch) {
    useStandin(scratch);
    // The earlier cards would cover the pages.
    auto shown = NotificationService::instance().notifications();
    // auto takes a copy of the list, so removing cards does not disturb the loop over it.
    for (const auto& card : shown) NotificationService::instance().remove(card);
    ScreenDriver::settle();
    const auto quorrels = knownOf(MinerTypeEnum::quorrel);
    const auto antminers = knownOf(MinerTypeEnum::stockAntminer);
    // Runs in this order: pools, update, then install, whose run adds to the task history.
    shootPools(driver, window, navigator, quorrels);
    shootUpdate(driver, window, navigator, quorrels, scratch);
    shootInstall(driver, window, navigator, antminers);
}
