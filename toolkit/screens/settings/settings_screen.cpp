/*
 * Builds the settings page: three tabs backed by four controllers seeded from the current settings
 * (or the defaults when no service is given), and a footer with version, build date, Load defaults
 * and Save. Save gathers each controller's value into a copy of the current settings. It refuses
 * with a dialog when the task timeout does not cover the send-file timeouts, and otherwise saves
 * and leaves the page. Range timeouts are read from the ranges cubit's latest list.
 */
#include "toolkit/screens/settings/settings_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QVBoxLayout>

#include "toolkit/app/app_theme.h"
#include "toolkit/constants.h"
#include "toolkit/screens/common/invalid_timeout_settings_dialog.h"
#include "toolkit/screens/settings/tabs/advanced_tab.h"
#include "toolkit/screens/settings/tabs/miners_settings_tab.h"
#include "toolkit/screens/settings/tabs/notifications_settings_tab.h"
#include "toolkit/screens/task_history/tasks_progress.h"
#include "toolkit/util/navigator.h"
#include "toolkit_services/extensions/date_time_extensions.h"
#include "toolkit_services/util/detach.h"

namespace {

// Wraps a tab page so it never scrolls sideways. widgetResizable lets the page follow the width of
// the area.
QScrollArea* scrollable(QWidget* content) {
    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(content);
    return scroll;
}

// Without a settings service the page reads the defaults.
const AppSettings& settingsOf(SettingsService* service) {
    return service != nullptr ? service->currentSettings() : AppSettings::defaults();
}

}  // namespace

// Picks the range with the largest send-file timeout and skips null ranges and ranges without one.
// With 20 s and 45 s it picks 45 s. The strict > keeps the first of equal values, and with no
// timeouts the result is nullopt.
std::optional<RangeSendFileTimeout> SettingsScreen::highestRangeSendFileTimeout(
    const std::vector<NetworkRangePtr>& ranges) {
    std::optional<RangeSendFileTimeout> highest;
    for (const auto& range : ranges) {
        if (!range || !range->timeouts() || !range->timeouts()->sendFile) continue;
        const double seconds = *range->timeouts()->sendFile;
        if (!highest || seconds > highest->seconds) highest = RangeSendFileTimeout{range->query(), seconds};
    }
    return highest;
}

SettingsScreen::SettingsScreen(SettingsService* settingsService, std::shared_ptr<FileDialogs> fileDialogs,
                               std::shared_ptr<NetworkRangesCubit> networkRanges, QWidget* parent)
    : AppPage(QStringLiteral("Application settings"), true, parent),
      _settingsService(settingsService),
      _networkRanges(std::move(networkRanges)) {
    setObjectName(QStringLiteral("settingsScreen"));
    addTitleBarWidget(new TasksProgress);
    const AppSettings& current = settingsOf(_settingsService);
    _minersController = std::make_shared<MinersSettingsTabController>(current);
    _notificationsController = std::make_shared<NotificationsSettingsTabController>(current);
    _loggingController = std::make_shared<LoggingSettingsController>(current);
    // The advanced tab receives the application's send-file timeout (0 when unset) and the highest
    // range timeout.
    _advancedController = std::make_shared<AdvancedTabController>(current, current.timeouts.sendFile.value_or(0.0),
                                                                  highestRangeSendFileTimeout(ranges()));

    auto* body = new QWidget;
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    _tabController = new QTabWidget(body);
    _tabController->setObjectName(QStringLiteral("settingsTabs"));
    _tabController->setDocumentMode(true);
    _tabController->addTab(scrollable(new MinersSettingsTab(_minersController)), QStringLiteral("Miners"));
    _tabController->addTab(
        scrollable(new NotificationsSettingsTab(_notificationsController, _loggingController, std::move(fileDialogs))),
        QStringLiteral("Notifications && Logging"));  // "&&" shows one "&"
    _tabController->addTab(scrollable(new AdvancedTab(_advancedController)), QStringLiteral("Advanced"));
    layout->addWidget(_tabController, 1);

    auto* footer = new QWidget(body);
    footer->setObjectName(QStringLiteral("settingsFooter"));
    auto* row = new QHBoxLayout(footer);
    row->setContentsMargins(16, 8, 16, 8);
    auto* info = new QVBoxLayout;
    auto* version = new QLabel(QStringLiteral("Version: ") + Constants::versionString(), footer);
    version->setObjectName(QStringLiteral("versionText"));
    version->setFont(AppTheme::bodySmall());
    auto* date = new QLabel(
        QStringLiteral("Build date: ") + DateTimeExtensions::toUserDateString(Constants::date().toLocalTime()), footer);
    date->setObjectName(QStringLiteral("buildDateText"));
    date->setFont(AppTheme::bodySmall());
    info->addWidget(version);
    info->addWidget(date);
    row->addLayout(info);
    row->addStretch(1);
    auto* defaults = new QPushButton(QStringLiteral("Load defaults"), footer);
    defaults->setObjectName(QStringLiteral("loadDefaults"));
    auto* save = new QPushButton(QStringLiteral("Save"), footer);
    save->setObjectName(QStringLiteral("saveSettings"));
    save->setStyleSheet(
        QStringLiteral("QPushButton { color: white; background: #8BC34A; padding: 6px 16px;"
                       " border-radius: 4px; }"));
    row->addWidget(defaults);
    row->addWidget(save);
    layout->addWidget(footer);
    setBody(body);

    connect(defaults, &QPushButton::clicked, this, &SettingsScreen::onLoadDefaults);
    connect(save, &QPushButton::clicked, this, [this] { detach(onSave(), QStringLiteral("Saving the settings")); });
}

SettingsScreen::~SettingsScreen() {
    // Disposes all four controllers when the page goes.
    _minersController->dispose();
    _notificationsController->dispose();
    _advancedController->dispose();
    _loggingController->dispose();
}

std::vector<NetworkRangePtr> SettingsScreen::ranges() const {
    // With no cubit the list is empty, so no range timeout is taken into account.
    if (!_networkRanges) return {};
    return _networkRanges->latestRanges();
}

AppSettings SettingsScreen::updatedSettings() {
    const AppSettings& current = settingsOf(_settingsService);
    // Only the parts the controllers edit are replaced, and every other field keeps its current
    // value.
    return current.copyWith(_minersController->timeouts(), _minersController->unlock(),
                            _advancedController->getUpdatedValue(), _notificationsController->getUpdatedValue(),
                            _minersController->minersService(), _loggingController->getUpdatedValue());
}

void SettingsScreen::onLoadDefaults() {
    // Defaults only reach the controllers, and nothing is stored until Save.
    const AppSettings& defaults = AppSettings::defaults();
    _minersController->setSettings(defaults);
    _notificationsController->setSettings(defaults);
    _advancedController->setSettings(defaults);
    _loggingController->setSettings(defaults);
}

QCoro::Task<void> SettingsScreen::onSave() {
    // _saving blocks a second Save while the refusal dialog is open.
    if (_saving) co_return;
    QPointer<SettingsScreen> self(this);
    const AppSettings next = updatedSettings();
    const double sendFile = next.timeouts.sendFile.value_or(0.0);
    const double taskTimeout = next.isolates.isolateTaskTimeout;
    const auto range = highestRangeSendFileTimeout(ranges());
    // Example: sendFile 30 with task 20 is refused, task 0 is refused, and a range at 45 s with
    // task 40 is refused for the range. When both rules fail, the dialog shows the application's
    // values.
    const bool ownRefused = sendFile > taskTimeout || taskTimeout <= 0;
    const bool rangeRefused = range && range->seconds > taskTimeout;
    if (ownRefused || rangeRefused) {
        _saving = true;
        if (ownRefused) {
            co_await InvalidTimeoutSettingsDialog::present(this, sendFile, taskTimeout);
        } else {
            co_await InvalidTimeoutSettingsDialog::present(this, range->seconds, taskTimeout, range->range);
        }
        // The page may be gone after the dialog, so the flag is reset only through a live self.
        if (self) _saving = false;
        co_return;
    }
    // Without a service nothing is stored, but the page still pops when it is alive and has a
    // navigator.
    if (_settingsService != nullptr) _settingsService->saveSettings(next);
    if (!self) co_return;
    if (auto* navigator = Navigator::of(this)) navigator->pop();
}
