/*
 * Parses the "system" block: five memory figures as 64-bit integers through reqInt, four text
 * members through reqString, and the nested "network_status" object through req with
 * AntminerSystemInfoNetworkStatusDto.
 */
#include "toolkit_services/dto/miner/quorrel/info/quorrel_system_info_dto.h"

#include "toolkit_services/dto/miner/quorrel/common/json_field_reader.h"

QuorrelSystemInfoDto QuorrelSystemInfoDto::fromJson(const nlohmann::ordered_json& json) {
    const JsonFieldReader r(json, "QuorrelSystemInfoDto");
    QuorrelSystemInfoDto dto;
    dto.memBuf = r.reqInt("mem_buf");
    dto.memBufPercent = r.reqInt("mem_buf_percent");
    dto.memFree = r.reqInt("mem_free");
    dto.memFreePercent = r.reqInt("mem_free_percent");
    dto.memTotal = r.reqInt("mem_total");
    dto.fileSystemVersion = r.reqString("file_system_version");
    dto.minerName = r.reqString("miner_name");
    // Every member here goes through a req call, so none of this record is optional.
    dto.networkStatus = r.req<AntminerSystemInfoNetworkStatusDto>("network_status");
    dto.os = r.reqString("os");
    dto.uptime = r.reqString("uptime");
    return dto;
}
