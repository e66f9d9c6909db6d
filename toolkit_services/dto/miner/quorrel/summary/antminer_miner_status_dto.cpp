/*
 * Parses the summary's miner status, turning the state time into a std::chrono::seconds through
 * IntToDurationJsonHelper.
 */
#include "toolkit_services/dto/miner/quorrel/summary/antminer_miner_status_dto.h"

#include "toolkit_services/dto/miner/quorrel/common/json_field_reader.h"
#include "toolkit_services/extensions/int_to_duration_json_helper.h"

AntminerMinerStatusDto AntminerMinerStatusDto::fromJson(const nlohmann::ordered_json& json) {
    const JsonFieldReader r(json, "AntminerMinerStatusDto");
    AntminerMinerStatusDto dto;
    dto.description = r.optString("description");
    dto.minerState = r.reqString("miner_state");
    r.reqNumber("miner_state_time");  // present and a number
    // Only std::invalid_argument is caught and handed to fail with the key; any other exception
    // from the helper or from at leaves the method.
    try {
        dto.minerStateTime = IntToDurationJsonHelper::durationFromSecondsFromJson(json.at("miner_state_time"));
    } catch (const std::invalid_argument& e) {
        r.fail("miner_state_time", e.what());
    }
    return dto;
}
