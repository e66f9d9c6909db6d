/*
 * Reads the cooling settings, whose only member is the fan mode object under "mode", passed to
 * req.
 */
#include "toolkit_services/dto/miner/quorrel/summary/antminer_fan_settings_dto.h"

#include "toolkit_services/dto/miner/quorrel/common/json_field_reader.h"

AntminerFanSettingsDto AntminerFanSettingsDto::fromJson(const nlohmann::ordered_json& json) {
    const JsonFieldReader r(json, "AntminerFanSettingsDto");
    AntminerFanSettingsDto dto;
    dto.mode = r.req<AntminerFanSettingsModeDto>("mode");
    return dto;
}
