/*
 * Builds the save reply straight through the constructor, passing "reboot_required" then
 * "restart_required" in the order MinerRestartResponse takes them.
 */
#include "toolkit_services/dto/miner/quorrel/responses/antminer_save_config_response_dto.h"

#include "toolkit_services/dto/miner/quorrel/common/json_field_reader.h"

AntminerSaveConfigResponseDto AntminerSaveConfigResponseDto::fromJson(const nlohmann::ordered_json& json) {
    const JsonFieldReader r(json, "AntminerSaveConfigResponseDto");
    return AntminerSaveConfigResponseDto(r.reqBool("reboot_required"), r.reqBool("restart_required"));
}
