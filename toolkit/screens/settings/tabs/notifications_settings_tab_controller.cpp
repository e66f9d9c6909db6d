/*
 * Holds one input controller per notification type for the display timeout fields, built from the
 * loaded notification settings and published through the inputs stream. setSettings and dispose
 * both dispose the current inputs before replacing or closing them. getUpdatedValue reads the
 * fields back into a copy of the loaded settings.
 */
#include "toolkit/screens/settings/tabs/notifications_settings_tab_controller.h"

#include "toolkit/screens/settings/settings_field_rules.h"
#include "toolkit/util/decimal_format.h"

NotificationsSettingsTabController::NotificationsSettingsTabController(const AppSettings& settings)
    : inputs(Inputs{}), _notifications(settings.notifications) {
    inputs.add(buildInputs());
}

NotificationsSettingsTabController::~NotificationsSettingsTabController() { dispose(); }

NotificationsSettingsTabController::Inputs NotificationsSettingsTabController::buildInputs() const {
    Inputs built;
    // Each field starts from the loaded seconds, formatted as decimal text, and checks its input
    // with the seconds rule.
    for (const auto& [type, seconds] : _notifications.autoHideTimeouts) {
        built.insert({type, std::make_shared<AppInputController>(SettingsFieldRules::seconds(),
                                                                 DecimalFormat::format(seconds))});
    }
    return built;
}

void NotificationsSettingsTabController::setSettings(const AppSettings& settings) {
    _notifications = settings.notifications;
    for (const auto& [type, input] : inputs.value()) input->dispose();
    Inputs built = buildInputs();
    for (const auto& [type, input] : built) input->validate();
    inputs.add(std::move(built));
}

NotificationSettings NotificationsSettingsTabController::getUpdatedValue() {
    NotificationSettings updated = _notifications;
    for (auto it = updated.autoHideTimeouts.begin(); it != updated.autoHideTimeouts.end(); ++it) {
        const auto input = inputs.value().find(it->first);
        // A type with no field keeps its loaded value.
        if (input == inputs.value().end()) continue;
        it.value() = SettingsFieldRules::secondsValue(*input->second, it->second);
    }
    return updated;
}

void NotificationsSettingsTabController::dispose() {
    // Repeat calls return here, including the destructor's call after an explicit dispose.
    if (inputs.isClosed()) return;
    for (const auto& [type, input] : inputs.value()) input->dispose();
    inputs.close();
}
