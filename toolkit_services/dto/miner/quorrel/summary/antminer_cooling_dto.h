/*
 * Holds the summary's cooling block. Every member is a std::optional, including the fan list, so
 * an unset list stays distinct from an empty one.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include <nlohmann/json.hpp>

#include "toolkit_services/dto/miner/quorrel/summary/antminer_fan_dto.h"
#include "toolkit_services/dto/miner/quorrel/summary/antminer_fan_settings_dto.h"

// The summary's "cooling" object.
struct AntminerCoolingDto {
    std::optional<std::int64_t> fanDuty;
    std::optional<std::int64_t> fanNum;
    std::optional<std::vector<AntminerFanDto>> fans;
    std::optional<AntminerFanSettingsDto> settings;

    static AntminerCoolingDto fromJson(const nlohmann::ordered_json& json);
};
