/*
 * Reads the hotel fee pool: percent through reqNumber into a double, so a whole number such as 2
 * is held as 2.0, and url and worker through reqString.
 */
#include "toolkit_services/dto/miner/quorrel/settings/antminer_config_miner_hotel_fee_pool_dto.h"

#include "toolkit_services/dto/miner/quorrel/common/json_field_reader.h"

AntminerConfigMinerHotelFeePoolDto AntminerConfigMinerHotelFeePoolDto::fromJson(
    const nlohmann::ordered_json& json) {
    const JsonFieldReader r(json, "AntminerConfigMinerHotelFeePoolDto");
    AntminerConfigMinerHotelFeePoolDto dto;
    dto.percent = r.reqNumber("percent");
    dto.url = r.reqString("url");
    dto.worker = r.reqString("worker");
    return dto;
}
