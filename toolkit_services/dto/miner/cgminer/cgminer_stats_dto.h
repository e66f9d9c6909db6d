#pragma once

#include <optional>

#include <nlohmann/json.hpp>

#include "toolkit_services/dto/miner/cgminer/cgminer_common_stats_dto.h"
#include "toolkit_services/dto/miner/cgminer/cgminer_response_dto.h"

// The answer to "stats".
class CgminerStatsDto : public CgminerResponseDto {
public:
    CgminerStatsDto(std::vector<CgminerRequestStatusDto> status, std::optional<CgminerCommonStatsDto> stats)
        : CgminerResponseDto(std::move(status)), stats(std::move(stats)) {}

    // "STATUS" required; "STATS" absent or null gives no stats part.
    static CgminerStatsDto fromJson(const nlohmann::ordered_json& answer);
    // Writes "STATUS" only.
    nlohmann::ordered_json toJson() const;

    // Status from the newer answer; the stats part merged field by field.
    CgminerStatsDto copyNonNullsFrom(const CgminerStatsDto& newer) const;
    CgminerStatsDto copyWith(std::optional<CgminerCommonStatsDto> stats = std::nullopt,
                             std::optional<std::vector<CgminerRequestStatusDto>> status = std::nullopt) const;

    std::optional<CgminerCommonStatsDto> stats;
};
