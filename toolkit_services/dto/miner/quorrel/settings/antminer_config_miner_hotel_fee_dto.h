/*
 * Holds the hotel fee switch and its pool as parsed from settings; toMinerHotelFee flattens both
 * into one MinerHotelFee.
 */
#pragma once

#include <nlohmann/json.hpp>

#include "toolkit_services/dto/miner/quorrel/settings/antminer_config_miner_hotel_fee_pool_dto.h"
#include "toolkit_services/models/miners/base/miner_hotel_fee.h"

// The settings' miner "hotel_fee" object.
struct AntminerConfigMinerHotelFeeDto {
    bool enable = false;
    AntminerConfigMinerHotelFeePoolDto pool;

    MinerHotelFee toMinerHotelFee() const;

    static AntminerConfigMinerHotelFeeDto fromJson(const nlohmann::ordered_json& json);
};
