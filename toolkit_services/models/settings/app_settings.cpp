/*
 * Builds, copies and reads the whole application settings from six parts, each of which does its
 * own JSON work. fromJson hands each key to readPart. readPart treats an absent or null key as no
 * change and puts the key in front of any part's std::invalid_argument message, so a bad nested
 * field reads as "logging": followed by the part's own message. unlock is the only optional part:
 * toJson writes it as null when it is absent, and fromJson reads it back as absent. The other five
 * parts fall back to their default-built member values.
 */
#include "toolkit_services/models/settings/app_settings.h"

#include "toolkit_services/models/common/json_fields.h"

using namespace json_fields;

namespace {

// Reads one part; absent or null gives nullopt; failures name the part.
template <typename Part>
std::optional<Part> readPart(const nlohmann::ordered_json& json, const char* key) {
    auto it = json.find(key);
    if (it == json.end() || it->is_null()) return std::nullopt;
    // Only JSON objects reach the part's fromJson; an array, string or number fails here, with the
    // key named in the message.
    if (!it->is_object()) fail(std::string("\"") + key + "\": expected a JSON object");
    try {
        return Part::fromJson(*it);
    } catch (const std::invalid_argument& e) {
        fail(std::string("\"") + key + "\": " + e.what());
    }
}

}  // namespace

const AppSettings& AppSettings::defaults() {
    // This is built once, on the first call. It carries the unlock defaults, which a default-built
    // AppSettings does not, so defaults() compares unequal to AppSettings{}.
    static const AppSettings value = [] {
        AppSettings s;
        s.unlock = UnlockSettings::defaults();
        return s;
    }();
    return value;
}

AppSettings AppSettings::copyWith(std::optional<NetworkTimeoutSettings> timeouts,
                                  std::optional<UnlockSettings> unlock,
                                  std::optional<IsolateSettings> isolates,
                                  std::optional<NotificationSettings> notifications,
                                  std::optional<MinersServiceSettings> minersService,
                                  std::optional<LoggingSettings> logging) const {
    AppSettings copy = *this;
    if (timeouts) copy.timeouts = std::move(*timeouts);
    // The optional itself is moved in, so passing an unlock can set this part but can never clear
    // it.
    if (unlock) copy.unlock = std::move(unlock);
    if (isolates) copy.isolates = std::move(*isolates);
    if (notifications) copy.notifications = std::move(*notifications);
    if (minersService) copy.minersService = std::move(*minersService);
    if (logging) copy.logging = std::move(*logging);
    return copy;
}

nlohmann::ordered_json AppSettings::toJson() const {
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    json["timeouts"] = timeouts.toJson();
    json["unlock"] = unlock ? unlock->toJson() : nlohmann::ordered_json(nullptr);
    json["isolates"] = isolates.toJson();
    json["notifications"] = notifications.toJson();
    json["minersService"] = minersService.toJson();
    json["logging"] = logging.toJson();
    return json;
}

AppSettings AppSettings::fromJson(const nlohmann::ordered_json& json) {
    requireObject(json, "AppSettings");
    AppSettings out;
    // A present "timeouts" object replaces the whole part, so any field it leaves out becomes
    // absent rather than taking the 10, 30, 500, 120, 15 defaults.
    if (auto p = readPart<NetworkTimeoutSettings>(json, "timeouts")) out.timeouts = std::move(*p);
    // This is assigned unconditionally, so a missing or null "unlock" leaves the part absent, not
    // set to UnlockSettings::defaults().
    out.unlock = readPart<UnlockSettings>(json, "unlock");
    if (auto p = readPart<IsolateSettings>(json, "isolates")) out.isolates = std::move(*p);
    if (auto p = readPart<NotificationSettings>(json, "notifications")) out.notifications = std::move(*p);
    if (auto p = readPart<MinersServiceSettings>(json, "minersService")) out.minersService = std::move(*p);
    if (auto p = readPart<LoggingSettings>(json, "logging")) out.logging = std::move(*p);
    return out;
}
