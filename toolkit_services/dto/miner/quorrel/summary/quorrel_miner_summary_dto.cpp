/*
 * Parses the summary's miner block, with the nested chains, pools, cooling, temperatures and miner
 * status read through their own records; normalizeHashrateValue then rewrites hrAverage and
 * normalizedHrMeasure in place.
 */
#include "toolkit_services/dto/miner/quorrel/summary/quorrel_miner_summary_dto.h"

#include "toolkit_services/dto/miner/quorrel/common/json_field_reader.h"

void QuorrelMinerSummaryDto::normalizeHashrateValue(HrMeasureEnum unit) {
    // hrAverage is used when set, otherwise averageHashrate is the source; either way hrAverage is
    // set after this call.
    const double value = hrAverage ? *hrAverage : averageHashrate;
    const auto [scaled, scaledUnit] = hrMeasureNormalize(unit, value);
    // The scaled value replaces hrAverage, so calling again starts from it rather than from
    // averageHashrate.
    hrAverage = scaled;
    normalizedHrMeasure = scaledUnit;
}

QuorrelMinerSummaryDto QuorrelMinerSummaryDto::fromJson(const nlohmann::ordered_json& json) {
    const JsonFieldReader r(json, "QuorrelMinerSummaryDto");
    QuorrelMinerSummaryDto dto;
    dto.averageHashrate = r.reqNumber("average_hashrate");
    dto.bestShare = r.reqInt("best_share");
    dto.chains = r.reqList<AntminerChainDto>("chains");
    dto.chipTemp = r.req<TempRangeDto>("chip_temp");
    dto.cooling = r.req<AntminerCoolingDto>("cooling");
    dto.devfee = r.reqNumber("devfee");
    dto.devfeePercent = r.reqNumber("devfee_percent");
    dto.foundBlocks = r.reqInt("found_blocks");
    dto.hrAverage = r.optNumber("hr_average");
    dto.hrError = r.optNumber("hr_error");
    dto.hrRealtime = r.optNumber("hr_realtime");
    dto.hwErrors = r.reqInt("hw_errors");
    dto.hwErrorsPercent = r.reqNumber("hw_errors_percent");
    dto.instantHashrate = r.reqNumber("instant_hashrate");
    dto.minerStatus = r.req<AntminerMinerStatusDto>("miner_status");
    dto.minerType = r.reqString("miner_type");
    dto.pcbTemp = r.req<TempRangeDto>("pcb_temp");
    dto.pools = r.reqList<QuorrelPoolDto>("pools");
    dto.powerConsumption = r.optInt("power_consumption");
    dto.powerEfficiency = r.reqNumber("power_efficiency");
    dto.powerUsage = r.optNumber("power_usage");
    // This key is camel-case, unlike the others. When optEnum yields nothing, the member stays
    // unset until normalizeHashrateValue runs.
    dto.normalizedHrMeasure = r.optEnum<HrMeasureEnum>("normalizedHrMeasure", hrMeasureFromJsonText);
    return dto;
}
