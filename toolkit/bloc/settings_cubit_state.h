#pragma once

#include <optional>

#include "toolkit_services/models/settings/app_settings.h"

// The application settings as the window keeps them.
struct SettingsCubitState {
    // A copy of the defaults (read when the state is built, so after the
    // default log folder has been set).
    AppSettings settings = AppSettings::defaults();

    SettingsCubitState copyWith(std::optional<AppSettings> settings) const {
        SettingsCubitState copy = *this;
        if (settings) copy.settings = std::move(*settings);
        return copy;
    }
};
