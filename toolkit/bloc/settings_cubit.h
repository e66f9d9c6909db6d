#pragma once

#include <memory>

#include "toolkit/bloc/persisted_cubit.h"
#include "toolkit/bloc/settings_cubit_state.h"

// The application settings, persisted under "SettingsCubit" as
// {"settings": AppSettings JSON}. Restoring: an empty object gives the
// defaults; otherwise "settings" must be an object that AppSettings reads.
class SettingsCubit : public PersistedCubit<SettingsCubitState> {
public:
    static constexpr const char* kStorageKey = "SettingsCubit";

    explicit SettingsCubit(std::shared_ptr<KeyValueStore> store = KeyValueStore::instance());

    // Publishes a state with the settings (which writes it), then writes it
    // once more. Called for every record the settings service publishes.
    void saveSettings(AppSettings settings);

    nlohmann::ordered_json toJson(const SettingsCubitState& state) const override;

protected:
    Restored fromJson(const nlohmann::ordered_json& json) const override;
};
