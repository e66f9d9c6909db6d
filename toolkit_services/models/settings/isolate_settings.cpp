/*
 * Holds the worker pool settings, fills gaps from the defaults when reading JSON, and converts the
 * task timeout from seconds into a duration for callers.
 */
#include "toolkit_services/models/settings/isolate_settings.h"

#include "toolkit_services/models/common/json_fields.h"
#include "toolkit_services/util/duration_util.h"

using namespace json_fields;

const IsolateSettings& IsolateSettings::defaults() {
    // Value-initialised from the member initializers, giving 2 workers, 550 seconds and 256
    // parallel steps.
    static const IsolateSettings value{};
    return value;
}

std::chrono::milliseconds IsolateSettings::isolateTaskTimeoutDuration() const {
    // The field stays stored in seconds; secondsToDuration produces the milliseconds value on each
    // call.
    return secondsToDuration(isolateTaskTimeout);
}

IsolateSettings IsolateSettings::copyWith(std::optional<int64_t> isolatesNumber,
                                          std::optional<double> isolateTaskTimeout,
                                          std::optional<int64_t> parallelTaskCount) const {
    // Each absent argument keeps the current value; for example, copyWith(std::nullopt, 60.0)
    // changes only the timeout, to 60 seconds.
    return IsolateSettings{isolatesNumber.value_or(this->isolatesNumber),
                           isolateTaskTimeout.value_or(this->isolateTaskTimeout),
                           parallelTaskCount.value_or(this->parallelTaskCount)};
}

nlohmann::ordered_json IsolateSettings::toJson() const {
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    json["isolatesNumber"] = isolatesNumber;
    json["isolateTaskTimeout"] = isolateTaskTimeout;
    json["parallelTaskCount"] = parallelTaskCount;
    return json;
}

IsolateSettings IsolateSettings::fromJson(const nlohmann::ordered_json& json) {
    requireObject(json, "IsolateSettings");
    const auto& d = defaults();
    // Each missing or null key falls back separately, so {"isolatesNumber": 4} gives 4, 550.0 and
    // 256.
    return IsolateSettings{optionalInt(json, "isolatesNumber").value_or(d.isolatesNumber),
                           optionalDouble(json, "isolateTaskTimeout").value_or(d.isolateTaskTimeout),
                           optionalInt(json, "parallelTaskCount").value_or(d.parallelTaskCount)};
}
