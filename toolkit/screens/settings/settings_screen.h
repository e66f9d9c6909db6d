#pragma once

#include <QCoroTask>

#include <memory>
#include <vector>

#include "toolkit/bloc/file_dialogs.h"
#include "toolkit/bloc/network_ranges_cubit.h"
#include "toolkit/screens/settings/tabs/advanced_tab_controller.h"
#include "toolkit/screens/settings/tabs/logging_settings_controller.h"
#include "toolkit/screens/settings/tabs/miners_settings_tab_controller.h"
#include "toolkit/screens/settings/tabs/notifications_settings_tab_controller.h"
#include "toolkit/view/component/app_page.h"
#include "toolkit_services/services/settings_service/settings_service.h"

class QTabWidget;

// The page "Application settings": the tabs "Miners", "Notifications &
// Logging" and "Advanced", loaded from the settings service's current
// settings when the page opens; the version and build date, "Load defaults"
// (the built-in values, published only by Save) and "Save".
//
// Save builds the new settings from every tab and publishes them through the
// settings service, then leaves the page; it is refused with the dialog
// "Invalid timeout settings" (the page stays open with the edits) when the
// task timeout is not above 0 or is below the send-file timeout of the new
// settings or of any range's own timeouts (that range named). Leaving
// otherwise discards every edit.
//
// Object names: "settingsScreen", "settingsTabs", "loadDefaults",
// "saveSettings", "versionText", "buildDateText"; the tabs' own.
class SettingsScreen : public AppPage {
    Q_OBJECT
public:
    SettingsScreen(SettingsService* settingsService, std::shared_ptr<FileDialogs> fileDialogs,
                   std::shared_ptr<NetworkRangesCubit> networkRanges = nullptr, QWidget* parent = nullptr);
    ~SettingsScreen() override;

    MinersSettingsTabController& minersController() const { return *_minersController; }
    NotificationsSettingsTabController& notificationsController() const { return *_notificationsController; }
    AdvancedTabController& advancedController() const { return *_advancedController; }
    LoggingSettingsController& loggingController() const { return *_loggingController; }

    // The settings Save would publish now (fields checked as on Save).
    AppSettings updatedSettings();
    // The first range with the highest send-file timeout of its own, if any
    // range has one.
    static std::optional<RangeSendFileTimeout> highestRangeSendFileTimeout(const std::vector<NetworkRangePtr>& ranges);

private:
    QCoro::Task<void> onSave();
    void onLoadDefaults();
    std::vector<NetworkRangePtr> ranges() const;

    SettingsService* _settingsService;
    std::shared_ptr<NetworkRangesCubit> _networkRanges;
    QTabWidget* _tabController = nullptr;
    std::shared_ptr<MinersSettingsTabController> _minersController;
    std::shared_ptr<NotificationsSettingsTabController> _notificationsController;
    std::shared_ptr<AdvancedTabController> _advancedController;
    std::shared_ptr<LoggingSettingsController> _loggingController;
    bool _saving = false;
};
