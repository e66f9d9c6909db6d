/*
 * Reads a chain's status: an optional description, and the state through reqEnum with
 * chainStateFromJsonText.
 */
#include "toolkit_services/dto/miner/quorrel/summary/antminer_chain_status_dto.h"

#include "toolkit_services/dto/miner/quorrel/common/json_field_reader.h"

AntminerChainStatusDto AntminerChainStatusDto::fromJson(const nlohmann::ordered_json& json) {
    const JsonFieldReader r(json, "AntminerChainStatusDto");
    AntminerChainStatusDto dto;
    dto.description = r.optString("description");
    dto.state = r.reqEnum<ChainStateEnum>("state", chainStateFromJsonText);
    return dto;
}
