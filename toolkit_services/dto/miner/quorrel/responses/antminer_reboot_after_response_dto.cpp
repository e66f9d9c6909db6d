/*
 * Builds the record from its only key, "after", read through reqInt into a 64-bit integer.
 */
#include "toolkit_services/dto/miner/quorrel/responses/antminer_reboot_after_response_dto.h"

#include "toolkit_services/dto/miner/quorrel/common/json_field_reader.h"

AntminerRebootAfterResponseDto AntminerRebootAfterResponseDto::fromJson(const nlohmann::ordered_json& json) {
    const JsonFieldReader r(json, "AntminerRebootAfterResponseDto");
    AntminerRebootAfterResponseDto dto;
    dto.after = r.reqInt("after");
    return dto;
}
