/*
 * Creates settings services, keeps every one of them owned until the process ends, and points the
 * global instance at the newest one.
 */
#include "toolkit_services/services/settings_service/settings_service.h"

#include <memory>
#include <vector>

namespace {

SettingsService* gInstance = nullptr;

// Every service ever created, so that raw pointers held by listeners stay valid.
std::vector<std::unique_ptr<SettingsService>>& allServices() {
    static std::vector<std::unique_ptr<SettingsService>> services;
    return services;
}

}  // namespace

SettingsService* SettingsService::initialize(AppSettings settings) {
    std::unique_ptr<SettingsService> service(new SettingsService(std::move(settings)));
    // The raw pointer is taken before ownership moves into the list; because the list only grows,
    // the pointer stays valid.
    gInstance = service.get();
    allServices().push_back(std::move(service));
    return gInstance;
}

SettingsService* SettingsService::instance() { return gInstance; }

void SettingsService::saveSettings(AppSettings settings) { _settings.add(std::move(settings)); }
