#pragma once

#include <memory>

#include "toolkit/screens/common/edit_network_timeouts_controller.h"
#include "toolkit/screens/common/edit_unlock_settings_controller.h"
#include "toolkit/screens/settings/tabs/miners_service_settings_controller.h"
#include "toolkit_services/models/settings/app_settings.h"

// The "Miners" tab: the application's timeouts and unlock settings (the
// shared editors in application mode) and the refresh-cycle fields.
class MinersSettingsTabController {
public:
    explicit MinersSettingsTabController(const AppSettings& settings);
    ~MinersSettingsTabController();

    const std::shared_ptr<EditNetworkTimeoutsController> timeoutsController;
    const std::shared_ptr<EditUnlockSettingsController> unlockController;
    const std::shared_ptr<MinersServiceSettingsController> minersServiceController;

    void setSettings(const AppSettings& settings);
    // Application mode: always a record.
    NetworkTimeoutSettings timeouts() const;
    UnlockSettings unlock() const;
    MinersServiceSettings minersService() const;
    void dispose();
};
