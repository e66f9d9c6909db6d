/*
 * Turns the device's info reply into an AntminerInfoDto, one field per JSON key, with the nested
 * "system" object parsed as a QuorrelSystemInfoDto.
 */
#include "toolkit_services/dto/miner/quorrel/info/antminer_info_dto.h"

#include "toolkit_services/dto/miner/quorrel/common/json_field_reader.h"

AntminerInfoDto AntminerInfoDto::fromJson(const nlohmann::ordered_json& json) {
    const JsonFieldReader r(json, "AntminerInfoDto");
    AntminerInfoDto dto;
    dto.buildTime = r.reqString("build_time");
    dto.fwName = r.reqString("fw_name");
    dto.fwVersion = r.reqString("fw_version");
    dto.installType = r.optString("install_type");
    dto.miner = r.reqString("miner");
    dto.minerModel = r.optString("miner_model");
    dto.model = r.optString("model");
    dto.platform = r.optString("platform");
    // When optEnum yields no value the unit falls back to tHs, the same as the member's default.
    dto.hrMeasure = r.optEnum<HrMeasureEnum>("hr_measure", hrMeasureFromJsonText).value_or(HrMeasureEnum::tHs);
    dto.system = r.opt<QuorrelSystemInfoDto>("system");
    return dto;
}
