#pragma once

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

#include <nlohmann/json.hpp>

#include "toolkit_services/dto/miner/common/temp_range_dto.h"
#include "toolkit_services/dto/miner/quorrel/summary/antminer_chain_dto.h"
#include "toolkit_services/dto/miner/quorrel/summary/antminer_cooling_dto.h"
#include "toolkit_services/dto/miner/quorrel/summary/antminer_miner_status_dto.h"
#include "toolkit_services/dto/miner/quorrel/summary/quorrel_pool_dto.h"
#include "toolkit_services/models/miners/base/hr_measure_enum.h"

// The "miner" object of the summary reply.
struct QuorrelMinerSummaryDto {
    double averageHashrate = 0.0;
    std::int64_t bestShare = 0;
    std::vector<AntminerChainDto> chains;
    TempRangeDto chipTemp;
    AntminerCoolingDto cooling;
    double devfee = 0.0;
    double devfeePercent = 0.0;
    std::int64_t foundBlocks = 0;
    std::optional<double> hrAverage;
    std::optional<double> hrError;
    std::optional<double> hrRealtime;
    std::int64_t hwErrors = 0;
    double hwErrorsPercent = 0.0;
    double instantHashrate = 0.0;
    AntminerMinerStatusDto minerStatus;
    QString minerType;
    TempRangeDto pcbTemp;
    std::vector<QuorrelPoolDto> pools;
    std::optional<std::int64_t> powerConsumption;
    double powerEfficiency = 0.0;
    std::optional<double> powerUsage;
    // Set by normalizeHashrateValue; "normalizedHrMeasure" in the record's own JSON form.
    std::optional<HrMeasureEnum> normalizedHrMeasure;

    // Rescales the hash rate ("hr_average", else "average_hashrate") reported
    // in `unit` into "hr_average" and stores the resulting unit.
    void normalizeHashrateValue(HrMeasureEnum unit);

    static QuorrelMinerSummaryDto fromJson(const nlohmann::ordered_json& json);
};
