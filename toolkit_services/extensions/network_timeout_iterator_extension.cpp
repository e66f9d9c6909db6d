/*
 * Resolves one timeout by scanning an ordered list of optional settings records for the first that
 * sets the chosen field, falling back to the defaults record and then 0.
 */
#include "toolkit_services/extensions/network_timeout_iterator_extension.h"

#include "toolkit_services/util/duration_util.h"

double getValueFromSettingsList(const std::vector<std::optional<NetworkTimeoutSettings>>& list,
                                NetworkTimeoutSelector selector) {
    for (const auto& entry : list) {
        // Absent records and records without this field are skipped, so earlier entries override
        // later ones.
        if (entry && ((*entry).*selector).has_value()) return *((*entry).*selector);
    }
    const auto& fallback = NetworkTimeoutSettings::defaults().*selector;
    return fallback.value_or(0.0);
}

std::chrono::milliseconds getDurationFromSettingsList(
    const std::vector<std::optional<NetworkTimeoutSettings>>& list, NetworkTimeoutSelector selector) {
    return secondsToDuration(getValueFromSettingsList(list, selector));
}
