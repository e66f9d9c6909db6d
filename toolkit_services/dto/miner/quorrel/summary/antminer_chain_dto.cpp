/*
 * Parses one chain of the summary. Temperatures reuse the shared TempRangeDto, the chip counts and
 * the chain status come from their own records, and the hashrate percentage, hashrate error, PCB
 * temperature and power stay unset when their opt call yields nothing.
 */
#include "toolkit_services/dto/miner/quorrel/summary/antminer_chain_dto.h"

#include "toolkit_services/dto/miner/quorrel/common/json_field_reader.h"

AntminerChainDto AntminerChainDto::fromJson(const nlohmann::ordered_json& json) {
    const JsonFieldReader r(json, "AntminerChainDto");
    AntminerChainDto dto;
    dto.chipStatuses = r.req<AntminerChainChipStatusesDto>("chip_statuses");
    dto.chipTemp = r.req<TempRangeDto>("chip_temp");
    dto.frequency = r.reqNumber("frequency");
    dto.hashrateIdeal = r.reqNumber("hashrate_ideal");
    dto.hashratePercentage = r.optNumber("hashrate_percentage");
    dto.hashrateRt = r.reqNumber("hashrate_rt");
    dto.hrError = r.optNumber("hr_error");
    dto.hwErrors = r.reqInt("hw_errors");
    dto.id = r.reqInt("id");
    dto.pcbTemp = r.opt<TempRangeDto>("pcb_temp");
    dto.powerConsumption = r.optInt("power_consumption");
    dto.status = r.req<AntminerChainStatusDto>("status");
    dto.voltage = r.reqInt("voltage");
    return dto;
}
