/*
 * Parses the status reply: the state through reqEnum with minerStateFromJsonText, four flags
 * through reqBool, and description and warranty as optional texts.
 */
#include "toolkit_services/dto/miner/quorrel/status/antminer_status_dto.h"

#include "toolkit_services/dto/miner/quorrel/common/json_field_reader.h"

AntminerStatusDto AntminerStatusDto::fromJson(const nlohmann::ordered_json& json) {
    const JsonFieldReader r(json, "AntminerStatusDto");
    AntminerStatusDto dto;
    dto.description = r.optString("description");
    dto.minerState = r.reqEnum<MinerStateEnum>("miner_state", minerStateFromJsonText);
    // Kept as a double, so fractional seconds survive here, unlike the summary's miner status,
    // which holds whole seconds.
    dto.minerStateTime = r.reqNumber("miner_state_time");
    dto.rebootRequired = r.reqBool("reboot_required");
    dto.restartRequired = r.reqBool("restart_required");
    dto.findMiner = r.reqBool("find_miner");
    dto.unlocked = r.reqBool("unlocked");
    dto.warranty = r.optString("warranty");
    return dto;
}
