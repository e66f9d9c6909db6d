#pragma once

#include <QHash>

#include <tsl/ordered_map.h>

#include <memory>

#include "toolkit/screens/common/app_input_controller.h"
#include "toolkit_services/models/settings/app_settings.h"
#include "toolkit_services/util/stream_subject.h"

// The "Display timeout" fields of the "Notifications & Logging" tab, one per
// type of the loaded auto-hide map, in its order.
class NotificationsSettingsTabController {
public:
    using Inputs = tsl::ordered_map<NotificationTypeEnum, std::shared_ptr<AppInputController>>;

    explicit NotificationsSettingsTabController(const AppSettings& settings);
    ~NotificationsSettingsTabController();

    // A new map on every load.
    StreamSubject<Inputs> inputs;
    const NotificationSettings& notifications() const { return _notifications; }

    void setSettings(const AppSettings& settings);
    // The loaded map with each type's value from its field (the loaded value
    // where the field's text is refused).
    NotificationSettings getUpdatedValue();
    void dispose();

private:
    Inputs buildInputs() const;

    NotificationSettings _notifications;
};
