/*
 * Holds the miner refresh timer settings, reads them from JSON with a default for each field, and
 * turns the refresh interval from seconds into a duration.
 */
#include "toolkit_services/models/settings/miners_service_settings.h"

#include "toolkit_services/models/common/json_fields.h"
#include "toolkit_services/util/duration_util.h"

using namespace json_fields;

const MinersServiceSettings& MinersServiceSettings::defaults() {
    // Built from the member initializers, giving 30 seconds and 5 iterations.
    static const MinersServiceSettings value{};
    return value;
}

std::chrono::milliseconds MinersServiceSettings::statisticsRefreshDuration() const {
    // The stored double in seconds stays the source of truth; this converts it on every call.
    return secondsToDuration(statisticsRefreshTime);
}

MinersServiceSettings MinersServiceSettings::copyWith(std::optional<double> statisticsRefreshTime,
                                                      std::optional<int64_t> rediscoveryIterations) const {
    // Absent arguments keep the current values, so copyWith(0.0) stops the timer but keeps the 5
    // iterations.
    return MinersServiceSettings{statisticsRefreshTime.value_or(this->statisticsRefreshTime),
                                 rediscoveryIterations.value_or(this->rediscoveryIterations)};
}

nlohmann::ordered_json MinersServiceSettings::toJson() const {
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    json["statisticsRefreshTime"] = statisticsRefreshTime;
    json["rediscoveryIterations"] = rediscoveryIterations;
    return json;
}

MinersServiceSettings MinersServiceSettings::fromJson(const nlohmann::ordered_json& json) {
    requireObject(json, "MinersServiceSettings");
    const auto& d = defaults();
    // A missing or null key gives that field's default, so {} yields 30.0 and 5.
    return MinersServiceSettings{
        optionalDouble(json, "statisticsRefreshTime").value_or(d.statisticsRefreshTime),
        optionalInt(json, "rediscoveryIterations").value_or(d.rediscoveryIterations)};
}
