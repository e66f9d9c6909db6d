/*
 * Walks the toolkit's miner-configure page through a fixed series of screenshots. The series
 * covers the page at full and narrow width, two result cards after Restart and Reboot, and the
 * clone page. It goes on to several action dialogs, the row errors after find-miner, the page with
 * nothing ticked and the unlock dialog in API-key mode. Widgets are found by object name and
 * clicked or filled, and each step waits with ScreenDriver::waitFor or settle before saving. A
 * step whose widget never shows, or whose task never ends, is skipped, sometimes with a note on
 * stderr, so later shots still run. The nothing-ticked step comes after the shots that act on the
 * ticked miners.
 */
#include "tools/screenshots/configure_screens.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

#include <cstdio>

#include "tools/screenshots/screen_driver.h"
#include "toolkit/app/quorrel_toolkit_app.h"
#include "toolkit/screens/main/main_screen.h"
#include "toolkit/util/navigator.h"
#include "toolkit/view/clone_settings/checked_row.h"
#include "toolkit/view/clone_settings/settings_to_clone_screen.h"
#include "toolkit/view/dialog/dialog_unlock.h"
#include "toolkit/view/miner_configure_screen.h"
#include "toolkit/view/miner_settings_model.h"
#include "toolkit_services/services/miners_task_service/miners_task_service.h"
#include "toolkit_services/services/notification_service/notification_service.h"
#include "toolkit_services/util/detach.h"

namespace {

// Scans the visible top-level widgets for up to 5 s. The last match scanned wins, and null is
// returned on timeout.
QDialog* shownDialog(const QString& name) {
    QDialog* found = nullptr;
    ScreenDriver::waitFor(
        [&] {
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                if (widget->isVisible() && widget->objectName() == name) found = qobject_cast<QDialog*>(widget);
            }
            return found != nullptr;
        },
        std::chrono::seconds(5));
    return found;
}

// A missing button is ignored, so a renamed widget gives a shot without the click rather than a
// failure.
void press(QWidget* root, const QString& name) {
    if (auto* button = root->findChild<QPushButton*>(name)) button->click();
}

void type(QWidget* root, const QString& name, const QString& text) {
    if (auto* input = root->findChild<QLineEdit*>(name)) input->setText(text);
}

// Opens the dialog with the button, lets `fill` act on it, saves it and closes it.
template <typename Fill>
void shootDialog(ScreenDriver& driver, QWidget* page, const QString& button, const QString& dialogName,
                 const QString& fileName, Fill fill) {
    press(page, button);
    QDialog* dialog = shownDialog(dialogName);
    // A dialog that never shows skips only this shot.
    if (dialog == nullptr) return;
    fill(dialog);
    ScreenDriver::settle();
    driver.save(dialog, fileName);
    // reject closes the dialog without accepting it. The 100 ms pause lets the close finish before
    // the next press.
    dialog->reject();
    ScreenDriver::settle(std::chrono::milliseconds(100));
}

// The clone page with every entry and the layout unticked: the clone
// button disabled.
void shootCloneNothingTicked(ScreenDriver& driver, QWidget* window, QWidget* clone) {
    for (auto* row : clone->findChildren<CheckedRow*>()) {
        const QString name = row->objectName();
        const bool topLevel = name.startsWith(QLatin1String("cloneRow:")) && !name.contains(QLatin1Char('/'));
        // activated toggles a row, so only checked rows are activated. Rows whose name contains
        // '/' are not activated directly.
        if ((topLevel || name == QLatin1String("cloneLayoutRow")) && row->isChecked()) emit row->activated();
    }
    ScreenDriver::settle();
    driver.save(window, QStringLiteral("settingsToCloneScreenNothingTicked"));
}

// The clone page of the first row that offers it, over the ticked miners,
// with one entry unticked.
void shootClone(ScreenDriver& driver, QWidget* window, Navigator* navigator, MinerConfigureScreen* page) {
    MinerSettingsModel* model = page->model();
    std::shared_ptr<Miner> source;
    for (int row = 0; row < model->rowCount() && !source; ++row) {
        // The first row whose CanCloneRole is true becomes the source.
        if (model->index(row).data(MinerSettingsModel::CanCloneRole).toBool()) source = model->minerAt(row);
    }
    if (!source) {
        std::fputs("no QuorrelOS miner with settings: no clone page\n", stderr);
        return;
    }
    // cloneFrom runs detached. The page counts as open once the navigator's top is a
    // SettingsToCloneScreen, and the step gives up after 5 s.
    detach(page->cloneFrom(source), QStringLiteral("clone page"));
    if (!ScreenDriver::waitFor([&] { return qobject_cast<SettingsToCloneScreen*>(navigator->top()) != nullptr; },
                               std::chrono::seconds(5))) {
        return;
    }
    QWidget* clone = navigator->top();
    if (auto* row = clone->findChild<QWidget*>(QStringLiteral("cloneRow:miner/hotel_fee"))) {
        // The call goes by name because the row is only found as a QWidget.
        QMetaObject::invokeMethod(row, "activated");
    }
    ScreenDriver::settle();
    driver.save(window, QStringLiteral("settingsToCloneScreen"));
    // Taken after the one-entry shot, since it unticks the rest of the same page.
    shootCloneNothingTicked(driver, window, clone);
    // Returns to the configure page for the dialog shots that follow.
    navigator->pop();
    ScreenDriver::settle();
}

void removeCards() {
    auto shown = NotificationService::instance().notifications();
    // Walks a copy of the list, because remove changes the service's own list.
    for (const auto& card : shown) NotificationService::instance().remove(card);
}

// "Find miner start" over every family: the rows of the families without it
// show the task's error.
void shootRowErrors(ScreenDriver& driver, QWidget* window, MinerConfigureScreen* page) {
    // Without the task service, no shot is taken.
    auto tasks = MinersTaskService::instance();
    if (!tasks) return;
    // The task counts as ended once the history grows past its size before the press, waiting up
    // to 30 s.
    const std::size_t before = tasks->taskHistory().size();
    press(page, QStringLiteral("actionFindMinerStart"));
    QDialog* dialog = shownDialog(QStringLiteral("dialogConfirm"));
    if (dialog == nullptr) return;
    press(dialog, QStringLiteral("dialogOk"));
    if (!ScreenDriver::waitFor([&] { return tasks->taskHistory().size() > before; }, std::chrono::seconds(30))) {
        std::fputs("the find-miner task did not end: no row errors\n", stderr);
        return;
    }
    // The cards would cover the page.
    removeCards();
    ScreenDriver::settle();
    driver.save(window, QStringLiteral("minerConfigureScreenErrors"));
}

// Runs the operation of the button over the ticked miners; true once its task has ended.
bool runOperation(MinerConfigureScreen* page, const QString& button) {
    auto tasks = MinersTaskService::instance();
    if (!tasks) return false;
    // Same rule as in shootRowErrors: the history must grow within 30 s.
    const std::size_t before = tasks->taskHistory().size();
    press(page, button);
    QDialog* dialog = shownDialog(QStringLiteral("dialogConfirm"));
    if (dialog == nullptr) return false;
    press(dialog, QStringLiteral("dialogOk"));
    return ScreenDriver::waitFor([&] { return tasks->taskHistory().size() > before; }, std::chrono::seconds(30));
}

// "Restart", then "Reboot" over the ticked miners: the page with the two
// result cards up, at 1280 by 800 and at 1024 by 768.
void shootTwoResultCards(ScreenDriver& driver, QWidget* window, MinerConfigureScreen* page) {
    removeCards();
    ScreenDriver::settle();
    // Reboot runs only if Restart's task ended.
    if (!runOperation(page, QStringLiteral("actionRestart")) || !runOperation(page, QStringLiteral("actionReboot"))) {
        std::fputs("an operation did not end: no result cards\n", stderr);
        return;
    }
    const QSize size = window->size();
    // Each size is saved under its own name, for example "minerConfigureScreenTwoCards1024x768",
    // and the original size is restored afterwards.
    for (const QSize shot : {QSize(1280, 800), QSize(1024, 768)}) {
        window->resize(shot);
        ScreenDriver::settle();
        driver.save(window, QStringLiteral("minerConfigureScreenTwoCards%1x%2").arg(shot.width()).arg(shot.height()));
    }
    window->resize(size);
    removeCards();
    ScreenDriver::settle();
}

}  // namespace

void shootConfigureScreens(ScreenDriver& driver, QuorrelToolkitApp& toolkit, QWidget* window) {
    MainScreen* main = toolkit.mainScreen();
    Navigator* navigator = toolkit.navigator();
    // configureMiners runs detached. The page counts as open once it is the navigator's top, and
    // the step gives up after 5 s.
    detach(main->configureMiners(), QStringLiteral("configure miners"));
    if (!ScreenDriver::waitFor([&] { return qobject_cast<MinerConfigureScreen*>(navigator->top()) != nullptr; },
                               std::chrono::seconds(5))) {
        return;
    }
    auto* page = qobject_cast<MinerConfigureScreen*>(navigator->top());
    ScreenDriver::settle();
    driver.save(window, QStringLiteral("minerConfigureScreen"));
    // A narrow window wraps the filters and the buttons.
    const QSize size = window->size();
    // 720 wide at the current height.
    window->resize(720, size.height());
    ScreenDriver::settle();
    driver.save(window, QStringLiteral("minerConfigureScreenNarrow"));
    window->resize(size);
    ScreenDriver::settle();
    shootTwoResultCards(driver, window, page);
    shootClone(driver, window, navigator, page);

    // Saves the dialog exactly as it opens.
    auto nothing = [](QDialog*) {};
    shootDialog(driver, page, QStringLiteral("actionReboot"), QStringLiteral("dialogConfirm"),
                QStringLiteral("dialogConfirm"), nothing);
    shootDialog(driver, page, QStringLiteral("actionAddApiKey"), QStringLiteral("dialogAddApiKey"),
                QStringLiteral("dialogAddApiKey"), [](QDialog* dialog) {
                    type(dialog, QStringLiteral("apiKeyInput"), QStringLiteral("0123456789abcdef"));
                    press(dialog, QStringLiteral("dialogOk"));
                });
    shootDialog(driver, page, QStringLiteral("actionRemoveApiKey"), QStringLiteral("dialogRemoveApiKey"),
                QStringLiteral("dialogRemoveApiKey"), nothing);
    shootDialog(driver, page, QStringLiteral("actionChangePassword"), QStringLiteral("dialogPasswordChange"),
                QStringLiteral("dialogPasswordChange"), [](QDialog* dialog) {
                    type(dialog, QStringLiteral("currentPasswordInput"), QStringLiteral("brisk"));
                    type(dialog, QStringLiteral("newPasswordInput"), QStringLiteral("steady"));
                    // The repeat differs from the new password ("stead" against "steady") before
                    // OK is pressed, so the shot shows the dialog after a mismatched entry.
                    type(dialog, QStringLiteral("repeatPasswordInput"), QStringLiteral("stead"));
                    press(dialog, QStringLiteral("dialogOk"));
                });

    // Taken before selectNone, while miners are still ticked.
    shootRowErrors(driver, window, page);

    // Nothing ticked: only "Install firmware" answers, with its notice.
    if (auto* none = page->findChild<QToolButton*>(QStringLiteral("selectNone"))) none->click();
    ScreenDriver::settle();
    // Saved after selectNone, with no miner ticked.
    driver.save(window, QStringLiteral("minerConfigureScreenNoneTicked"));
    shootDialog(driver, page, QStringLiteral("actionInstallFirmware"), QStringLiteral("dialogCantInstall"),
                QStringLiteral("dialogCantInstall"), nothing);

    // The unlock dialog in API-key mode.
    detach(main->unlock(), QStringLiteral("unlock dialog"));
    // The dialog is switched to API-key mode before the shot, then closed without unlocking.
    if (QDialog* dialog = shownDialog(QStringLiteral("dialogUnlock"))) {
        press(dialog, QStringLiteral("unlockUseApiKey"));
        ScreenDriver::settle();
        driver.save(dialog, QStringLiteral("dialogUnlockApiKey"));
        dialog->reject();
    }
    // Pops the configure page that configureMiners pushed.
    navigator->pop();
    ScreenDriver::settle();
}
