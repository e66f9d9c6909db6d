/*
 * Holds the application settings as a PersistedCubit state: saveSettings publishes them and writes
 * them again, and toJson and fromJson map the state to and from the {"settings": ...} record that
 * restore() reads in the constructor.
 */
#include "toolkit/bloc/settings_cubit.h"

#include <stdexcept>

SettingsCubit::SettingsCubit(std::shared_ptr<KeyValueStore> store)
    : PersistedCubit(QString::fromLatin1(kStorageKey), SettingsCubitState{}, std::move(store)) {
    restore();
}

void SettingsCubit::saveSettings(AppSettings settings) {
    publish(state().copyWith(std::move(settings)));
    writeCurrent();
}

nlohmann::ordered_json SettingsCubit::toJson(const SettingsCubitState& state) const {
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    json["settings"] = state.settings.toJson();
    return json;
}

SettingsCubit::Restored SettingsCubit::fromJson(const nlohmann::ordered_json& json) const {
    // A non-empty record without an object under "settings" throws, so restore keeps that record
    // unchanged.
    if (json.empty()) return Restored{SettingsCubitState{}, true};
    const auto it = json.find("settings");
    if (it == json.end() || !it->is_object()) throw std::invalid_argument("\"settings\" must be a JSON object");
    return Restored{SettingsCubitState{AppSettings::fromJson(*it)}, true};
}
