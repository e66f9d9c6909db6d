#pragma once

#include "toolkit_services/models/settings/app_settings.h"
#include "toolkit_services/util/stream_subject.h"

// The process-wide holder of the current AppSettings (main thread only).
// Every change is the publication of a whole new record to all listeners.
class SettingsService {
public:
    SettingsService(const SettingsService&) = delete;
    SettingsService& operator=(const SettingsService&) = delete;

    // Creates a service seeded with the settings and makes it the instance.
    // Earlier instances stay alive (their listeners keep working) until the
    // process ends.
    static SettingsService* initialize(AppSettings settings);
    // The current service, or nullptr.
    static SettingsService* instance();

    StreamSubject<AppSettings>& settings() { return _settings; }
    const AppSettings& currentSettings() const { return _settings.value(); }

    // Publishes a new settings record.
    void saveSettings(AppSettings settings);

private:
    explicit SettingsService(AppSettings settings) : _settings(std::move(settings)) {}

    StreamSubject<AppSettings> _settings;
};
