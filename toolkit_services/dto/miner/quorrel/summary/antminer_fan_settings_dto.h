#pragma once

#include <nlohmann/json.hpp>

#include "toolkit_services/dto/miner/quorrel/summary/antminer_fan_settings_mode_dto.h"

// The cooling settings of the summary.
struct AntminerFanSettingsDto {
    AntminerFanSettingsModeDto mode;

    static AntminerFanSettingsDto fromJson(const nlohmann::ordered_json& json);
};
