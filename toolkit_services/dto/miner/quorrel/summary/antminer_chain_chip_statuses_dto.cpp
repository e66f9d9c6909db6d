/*
 * Reads the three chip counts, grey, orange and red, each through reqInt into a 64-bit integer.
 */
#include "toolkit_services/dto/miner/quorrel/summary/antminer_chain_chip_statuses_dto.h"

#include "toolkit_services/dto/miner/quorrel/common/json_field_reader.h"

AntminerChainChipStatusesDto AntminerChainChipStatusesDto::fromJson(const nlohmann::ordered_json& json) {
    const JsonFieldReader r(json, "AntminerChainChipStatusesDto");
    AntminerChainChipStatusesDto dto;
    dto.grey = r.reqInt("grey");
    dto.orange = r.reqInt("orange");
    dto.red = r.reqInt("red");
    return dto;
}
