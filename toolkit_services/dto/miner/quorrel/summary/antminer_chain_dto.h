/*
 * Declares one chain record. The two hashrates, the frequency and the voltage are plain members,
 * while the percentage, error, PCB temperature and power are std::optional and may stay unset.
 */
#pragma once

#include <cstdint>
#include <optional>

#include <nlohmann/json.hpp>

#include "toolkit_services/dto/miner/common/temp_range_dto.h"
#include "toolkit_services/dto/miner/quorrel/summary/antminer_chain_chip_statuses_dto.h"
#include "toolkit_services/dto/miner/quorrel/summary/antminer_chain_status_dto.h"

// One hash-board chain of the summary.
struct AntminerChainDto {
    AntminerChainChipStatusesDto chipStatuses;
    TempRangeDto chipTemp;
    double frequency = 0.0;
    double hashrateIdeal = 0.0;
    std::optional<double> hashratePercentage;
    double hashrateRt = 0.0;
    std::optional<double> hrError;
    std::int64_t hwErrors = 0;
    std::int64_t id = 0;
    std::optional<TempRangeDto> pcbTemp;
    std::optional<std::int64_t> powerConsumption;
    AntminerChainStatusDto status;
    // voltage is a 64-bit integer read through reqInt, unlike frequency, which is a double.
    std::int64_t voltage = 0;

    static AntminerChainDto fromJson(const nlohmann::ordered_json& json);
};
