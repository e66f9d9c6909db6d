/*
 * Loads a refresh-cycle record into two text inputs, the count as a whole number and the refresh
 * time through DecimalFormat, each with its SettingsFieldRules rule, and reads them back on
 * request. The destructor disposes both inputs.
 */
#include "toolkit/screens/settings/tabs/miners_service_settings_controller.h"

#include "toolkit/screens/settings/settings_field_rules.h"
#include "toolkit/util/decimal_format.h"

MinersServiceSettingsController::MinersServiceSettingsController(const MinersServiceSettings& minersService)
    : rediscoveryIterationsInput(std::make_shared<AppInputController>(
          SettingsFieldRules::rediscoveryIterations(), QString::number(minersService.rediscoveryIterations))),
      statisticsRefreshTimeInput(std::make_shared<AppInputController>(
          SettingsFieldRules::seconds(), DecimalFormat::format(minersService.statisticsRefreshTime))),
      _minersService(minersService) {}

MinersServiceSettingsController::~MinersServiceSettingsController() { dispose(); }

// The stored copy changes first, so a later getUpdatedValue falls back to the new record's values.
void MinersServiceSettingsController::setMinersServiceSettings(const MinersServiceSettings& minersService) {
    _minersService = minersService;
    rediscoveryIterationsInput->setText(QString::number(minersService.rediscoveryIterations));
    statisticsRefreshTimeInput->setText(DecimalFormat::format(minersService.statisticsRefreshTime));
}

MinersServiceSettings MinersServiceSettingsController::getUpdatedValue() {
    // Starting from the loaded copy keeps every field of the record that this controller has no
    // input for.
    MinersServiceSettings updated = _minersService;
    updated.statisticsRefreshTime =
        SettingsFieldRules::secondsValue(*statisticsRefreshTimeInput, _minersService.statisticsRefreshTime);
    updated.rediscoveryIterations =
        SettingsFieldRules::integerValue(*rediscoveryIterationsInput, _minersService.rediscoveryIterations);
    return updated;
}

void MinersServiceSettingsController::dispose() {
    rediscoveryIterationsInput->dispose();
    statisticsRefreshTimeInput->dispose();
}
