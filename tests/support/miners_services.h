#pragma once

#include <memory>

#include "toolkit_services/models/settings/app_settings.h"
#include "toolkit_services/services/logging_service/logging_service.h"
#include "toolkit_services/services/miner_discoverer/miner_discoverer.h"
#include "toolkit_services/services/miners_service/miners_service.h"
#include "toolkit_services/services/miners_task_service/miners_task_service.h"
#include "toolkit_services/services/notification_service/notification_service.h"
#include "toolkit_services/services/settings_service/settings_service.h"

namespace test_support {

struct MinersServices {
    std::shared_ptr<MinersTaskService> tasks;
    std::shared_ptr<MinersService> service;
};

// Clears the services an earlier test left, saves the settings in the current
// settings service and starts the task service, with the real discoverer, and
// the miners service over them.
inline MinersServices startMinersServices(const AppSettings& settings, MinersService::MinersUpdated onUpdate) {
    NotificationService::resetForTesting();
    LoggingService::resetForTesting();
    MinersService::resetForTesting();
    SettingsService::instance()->saveSettings(settings);
    MinersServices started;
    started.tasks = MinersTaskService::initialize(std::make_shared<MinerDiscoverer>(SettingsService::instance()),
                                                  SettingsService::instance());
    started.service = MinersService::initialize(std::move(onUpdate));
    return started;
}

}  // namespace test_support
