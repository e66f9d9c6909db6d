/*
 * Reads the fan control mode, keeping its "name" from reqString as plain text, not matched against
 * any set of modes.
 */
#include "toolkit_services/dto/miner/quorrel/summary/antminer_fan_settings_mode_dto.h"

#include "toolkit_services/dto/miner/quorrel/common/json_field_reader.h"

AntminerFanSettingsModeDto AntminerFanSettingsModeDto::fromJson(const nlohmann::ordered_json& json) {
    const JsonFieldReader r(json, "AntminerFanSettingsModeDto");
    AntminerFanSettingsModeDto dto;
    dto.name = r.reqString("name");
    return dto;
}
