/*
 * Parses the cooling block. All four members go through opt calls, the fan list through optList
 * with AntminerFanDto and the settings through opt.
 */
#include "toolkit_services/dto/miner/quorrel/summary/antminer_cooling_dto.h"

#include "toolkit_services/dto/miner/quorrel/common/json_field_reader.h"

AntminerCoolingDto AntminerCoolingDto::fromJson(const nlohmann::ordered_json& json) {
    const JsonFieldReader r(json, "AntminerCoolingDto");
    AntminerCoolingDto dto;
    dto.fanDuty = r.optInt("fan_duty");
    dto.fanNum = r.optInt("fan_num");
    dto.fans = r.optList<AntminerFanDto>("fans");
    dto.settings = r.opt<AntminerFanSettingsDto>("settings");
    return dto;
}
