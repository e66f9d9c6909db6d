/*
 * Reads the hotel fee settings and turns them into the shared MinerHotelFee model.
 */
#include "toolkit_services/dto/miner/quorrel/settings/antminer_config_miner_hotel_fee_dto.h"

#include "toolkit_services/dto/miner/quorrel/common/json_field_reader.h"

// Flattens the nested pool into the model: url, worker and percent come from pool, enabled from
// enable.
MinerHotelFee AntminerConfigMinerHotelFeeDto::toMinerHotelFee() const {
    MinerHotelFee fee;
    fee.url = pool.url;
    fee.worker = pool.worker;
    fee.percent = pool.percent;
    fee.enabled = enable;
    return fee;
}

AntminerConfigMinerHotelFeeDto AntminerConfigMinerHotelFeeDto::fromJson(const nlohmann::ordered_json& json) {
    const JsonFieldReader r(json, "AntminerConfigMinerHotelFeeDto");
    AntminerConfigMinerHotelFeeDto dto;
    dto.enable = r.reqBool("enable");
    dto.pool = r.req<AntminerConfigMinerHotelFeePoolDto>("pool");
    return dto;
}
