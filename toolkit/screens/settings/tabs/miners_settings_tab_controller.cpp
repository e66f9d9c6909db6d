/*
 * Creates the three sub-controllers from one settings record, the timeouts and unlock ones with
 * true for application mode, and forwards reloads, reads and disposal to them in the same order.
 */
#include "toolkit/screens/settings/tabs/miners_settings_tab_controller.h"

MinersSettingsTabController::MinersSettingsTabController(const AppSettings& settings)
    : timeoutsController(std::make_shared<EditNetworkTimeoutsController>(settings.timeouts, true)),
      unlockController(std::make_shared<EditUnlockSettingsController>(settings.unlock, true)),
      minersServiceController(std::make_shared<MinersServiceSettingsController>(settings.minersService)) {}

MinersSettingsTabController::~MinersSettingsTabController() { dispose(); }

void MinersSettingsTabController::setSettings(const AppSettings& settings) {
    timeoutsController->setTimeouts(settings.timeouts);
    unlockController->setUnlockSettings(settings.unlock);
    minersServiceController->setMinersServiceSettings(settings.minersService);
}

NetworkTimeoutSettings MinersSettingsTabController::timeouts() const {
    // An empty result is replaced by a default-constructed record, so callers always get a value;
    // unlock below does the same.
    return timeoutsController->getUpdatedValue().value_or(NetworkTimeoutSettings{});
}

UnlockSettings MinersSettingsTabController::unlock() const {
    return unlockController->getUpdatedValue().value_or(UnlockSettings{});
}

MinersServiceSettings MinersSettingsTabController::minersService() const {
    return minersServiceController->getUpdatedValue();
}

void MinersSettingsTabController::dispose() {
    timeoutsController->dispose();
    unlockController->dispose();
    minersServiceController->dispose();
}
