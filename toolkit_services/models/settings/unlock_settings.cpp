/*
 * Holds the unlock method for each firmware family and two discovery flags, and copies them to and
 * from JSON. The methods sit in a map that keeps insertion order. A family can be present in the
 * map with no method, and JSON writes that as null. The flags are optional, and an absent flag is
 * written and read back as absent. Only defaults() fills the map; a default-built value has an
 * empty map and absent flags.
 */
#include "toolkit_services/models/settings/unlock_settings.h"

#include "toolkit_services/models/common/json_fields.h"

using namespace json_fields;

const UnlockSettings& UnlockSettings::defaults() {
    // Built once, on the first call. The four families inserted here, in this order, set both the
    // map's iteration order and its JSON order.
    static const UnlockSettings value = [] {
        UnlockSettings s;
        s.minersUnlock.insert({MinerTypeEnum::quorrel, UnlockMethod::passwordMethod(QStringLiteral("brisk"))});
        s.minersUnlock.insert({MinerTypeEnum::stockAntminer,
                               UnlockMethod::loginPassword(QStringLiteral("tulk"), QStringLiteral("tulk"))});
        s.minersUnlock.insert({MinerTypeEnum::avalon,
                               UnlockMethod::loginPassword(QStringLiteral("tulk"), QStringLiteral("tulk"))});
        s.minersUnlock.insert({MinerTypeEnum::whatsMiner,
                               UnlockMethod::loginPassword(QStringLiteral("brisk"), QStringLiteral("brisk"))});
        // Both flags are set explicitly, so the defaults do not depend on how readers treat absent
        // flags.
        s.skipUnknown = true;
        s.restoreCvitekFirmware = true;
        return s;
    }();
    return value;
}

UnlockSettings UnlockSettings::copyWith(std::optional<bool> skipUnknown,
                                        std::optional<bool> restoreCvitekFirmware) const {
    UnlockSettings copy = *this;
    // Only the two flags can change here; the map is copied unchanged.
    if (skipUnknown) copy.skipUnknown = skipUnknown;
    if (restoreCvitekFirmware) copy.restoreCvitekFirmware = restoreCvitekFirmware;
    return copy;
}

nlohmann::ordered_json UnlockSettings::toJson() const {
    nlohmann::ordered_json map = nlohmann::ordered_json::object();
    for (const auto& [type, method] : minersUnlock) {
        // A family with no method is written as null rather than left out, so fromJson restores
        // its key.
        map[minerTypeJsonName(type).toStdString()] =
            method ? method->toJson() : nlohmann::ordered_json(nullptr);
    }
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    json["minersUnlock"] = std::move(map);
    json["skipUnknown"] = fromOptionalBool(skipUnknown);
    json["restoreCvitekFirmware"] = fromOptionalBool(restoreCvitekFirmware);
    return json;
}

UnlockSettings UnlockSettings::fromJson(const nlohmann::ordered_json& json) {
    requireObject(json, "UnlockSettings");
    const auto* map = optionalObject(json, "minersUnlock");
    // Unlike the other parts, a missing map fails the whole read instead of falling back to
    // defaults.
    if (!map) fail("\"minersUnlock\": required");
    UnlockSettings out;
    for (const auto& [key, value] : map->items()) {
        const auto type = minerTypeFromJson(toQString(key));
        if (!type) fail("\"minersUnlock\": unknown miner type \"" + key + "\"");
        std::optional<UnlockMethod> method;
        // A null value keeps the family with no method, which is different from leaving the family
        // out of the map.
        if (!value.is_null()) {
            try {
                method = UnlockMethod::fromJson(value);
            } catch (const std::invalid_argument& e) {
                // The method's own error message gets the family key in front of it.
                fail("\"minersUnlock\".\"" + key + "\": " + e.what());
            }
        }
        // If two keys resolve to the same family, insert_or_assign leaves the later method at the
        // first position.
        out.minersUnlock.insert_or_assign(*type, std::move(method));
    }
    // Absent flags stay absent here; nothing turns them into the true values that defaults() uses.
    out.skipUnknown = optionalBool(json, "skipUnknown");
    out.restoreCvitekFirmware = optionalBool(json, "restoreCvitekFirmware");
    return out;
}

bool UnlockSettings::operator==(const UnlockSettings& other) const {
    // The flags are compared first, then the map entry by entry in order, so the same families in
    // a different order compare unequal.
    if (skipUnknown != other.skipUnknown || restoreCvitekFirmware != other.restoreCvitekFirmware) return false;
    if (minersUnlock.size() != other.minersUnlock.size()) return false;
    auto a = minersUnlock.begin();
    auto b = other.minersUnlock.begin();
    for (; a != minersUnlock.end(); ++a, ++b) {
        if (a->first != b->first || a->second != b->second) return false;
    }
    return true;
}
