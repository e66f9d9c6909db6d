#pragma once

#include <chrono>
#include <optional>
#include <vector>

#include "toolkit_services/models/settings/network_timeout_settings.h"

// Picks one of the five timeouts: &NetworkTimeoutSettings::send.
using NetworkTimeoutSelector = std::optional<double> NetworkTimeoutSettings::*;

// The selected timeout in seconds from the first present record that has it
// (callers pass the range's timeouts first, then the application's); else
// from NetworkTimeoutSettings::defaults().
double getValueFromSettingsList(const std::vector<std::optional<NetworkTimeoutSettings>>& list,
                                NetworkTimeoutSelector selector);

// The same as a duration (seconds * 1000, truncated, in milliseconds).
std::chrono::milliseconds getDurationFromSettingsList(
    const std::vector<std::optional<NetworkTimeoutSettings>>& list, NetworkTimeoutSelector selector);
