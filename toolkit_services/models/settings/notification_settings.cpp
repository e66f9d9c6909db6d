/*
 * Keeps an auto-hide time in seconds for each notification type, in a map that keeps insertion
 * order. It turns these times into durations for callers and copies them to and from JSON keyed by
 * type name. Reading either keeps the whole default map or replaces it with exactly the types the
 * JSON names. Equality compares the entries in order.
 */
#include "toolkit_services/models/settings/notification_settings.h"

#include "toolkit_services/models/common/json_fields.h"
#include "toolkit_services/util/duration_util.h"

using namespace json_fields;

NotificationSettings::TimeoutMap NotificationSettings::defaultTimeouts() {
    TimeoutMap map;
    // The order of insertion here becomes the map's iteration order, and therefore the order of
    // keys in the JSON.
    for (auto type : {NotificationTypeEnum::information, NotificationTypeEnum::success,
                      NotificationTypeEnum::warning, NotificationTypeEnum::error}) {
        map.insert({type, 5.0});
    }
    return map;
}

const NotificationSettings& NotificationSettings::defaults() {
    // Value-initialised, so the member initializer calls defaultTimeouts() to fill it.
    static const NotificationSettings value{};
    return value;
}

NotificationSettings::DurationMap NotificationSettings::autoHideDurations() const {
    DurationMap out;
    // The result keeps the source map's types and order; each value goes through
    // secondsToDuration.
    for (const auto& [type, seconds] : autoHideTimeouts) out.insert({type, secondsToDuration(seconds)});
    return out;
}

NotificationSettings NotificationSettings::copyWith(std::optional<TimeoutMap> timeouts) const {
    NotificationSettings copy = *this;
    // Replaces the whole map, so any type missing from the argument is dropped rather than kept.
    if (timeouts) copy.autoHideTimeouts = std::move(*timeouts);
    return copy;
}

nlohmann::ordered_json NotificationSettings::toJson() const {
    nlohmann::ordered_json map = nlohmann::ordered_json::object();
    for (const auto& [type, seconds] : autoHideTimeouts) map[notificationTypeName(type).toStdString()] = seconds;
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    json["autoHideTimeouts"] = std::move(map);
    return json;
}

NotificationSettings NotificationSettings::fromJson(const nlohmann::ordered_json& json) {
    requireObject(json, "NotificationSettings");
    const auto* map = optionalObject(json, "autoHideTimeouts");
    // A missing or null map gives all four defaults, whereas an empty object {} gives an empty
    // map.
    if (!map) return defaults();
    NotificationSettings out;
    // The map is cleared so that the result holds exactly the types the JSON names, not the
    // defaults plus those types.
    out.autoHideTimeouts.clear();
    for (const auto& [key, value] : map->items()) {
        const auto type = notificationTypeFromName(toQString(key));
        if (!type) fail("\"autoHideTimeouts\": unknown notification type \"" + key + "\"");
        if (!value.is_number()) fail("\"autoHideTimeouts\".\"" + key + "\": expected a number");
        // Any JSON number, whole or not, is read as a double. If two keys resolve to the same
        // type, the later value wins and the entry keeps its first position.
        out.autoHideTimeouts.insert_or_assign(*type, value.get<double>());
    }
    return out;
}

bool NotificationSettings::operator==(const NotificationSettings& other) const {
    // Pairs are compared position by position, so the same entries inserted in a different order
    // compare unequal.
    if (autoHideTimeouts.size() != other.autoHideTimeouts.size()) return false;
    auto a = autoHideTimeouts.begin();
    auto b = other.autoHideTimeouts.begin();
    for (; a != autoHideTimeouts.end(); ++a, ++b) {
        if (a->first != b->first || a->second != b->second) return false;
    }
    return true;
}
