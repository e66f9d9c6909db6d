/*
 * Holds the summary reply; the miner block is optional, so a caller must test it before use.
 */
#pragma once

#include <optional>

#include <nlohmann/json.hpp>

#include "toolkit_services/dto/miner/quorrel/summary/quorrel_miner_summary_dto.h"

// Reply of GET "/summary".
struct AntminerSummaryDto {
    std::optional<QuorrelMinerSummaryDto> miner;

    static AntminerSummaryDto fromJson(const nlohmann::ordered_json& json);
};
