/*
 * Reads one fan: id and rpm through reqInt, where rpm fills the member inherited from FanDto, and
 * status as optional text.
 */
#include "toolkit_services/dto/miner/quorrel/summary/antminer_fan_dto.h"

#include "toolkit_services/dto/miner/quorrel/common/json_field_reader.h"

AntminerFanDto AntminerFanDto::fromJson(const nlohmann::ordered_json& json) {
    const JsonFieldReader r(json, "AntminerFanDto");
    AntminerFanDto dto;
    dto.id = r.reqInt("id");
    dto.rpm = r.reqInt("rpm");
    dto.status = r.optString("status");
    return dto;
}
