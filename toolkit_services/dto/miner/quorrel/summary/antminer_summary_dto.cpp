/*
 * Parses the summary reply, whose single member "miner" is read through opt as a
 * QuorrelMinerSummaryDto.
 */
#include "toolkit_services/dto/miner/quorrel/summary/antminer_summary_dto.h"

#include "toolkit_services/dto/miner/quorrel/common/json_field_reader.h"

AntminerSummaryDto AntminerSummaryDto::fromJson(const nlohmann::ordered_json& json) {
    const JsonFieldReader r(json, "AntminerSummaryDto");
    AntminerSummaryDto dto;
    dto.miner = r.opt<QuorrelMinerSummaryDto>("miner");
    return dto;
}
