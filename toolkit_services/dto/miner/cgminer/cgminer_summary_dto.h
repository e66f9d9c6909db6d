#pragma once

#include <optional>

#include <nlohmann/json.hpp>

#include "toolkit_services/dto/miner/cgminer/cgminer_common_summary_dto.h"
#include "toolkit_services/dto/miner/cgminer/cgminer_response_dto.h"

// The answer to "summary".
class CgminerSummaryDto : public CgminerResponseDto {
public:
    CgminerSummaryDto(std::vector<CgminerRequestStatusDto> status, std::optional<CgminerCommonSummaryDto> summary)
        : CgminerResponseDto(std::move(status)), summary(std::move(summary)) {}

    // "STATUS" required; "SUMMARY" absent or null gives no summary part.
    static CgminerSummaryDto fromJson(const nlohmann::ordered_json& answer);
    // Writes "STATUS" only.
    nlohmann::ordered_json toJson() const;

    // Status from the newer answer; the summary part merged field by field.
    CgminerSummaryDto copyNonNullsFrom(const CgminerSummaryDto& newer) const;
    CgminerSummaryDto copyWith(std::optional<std::vector<CgminerRequestStatusDto>> status = std::nullopt,
                               std::optional<CgminerCommonSummaryDto> summary = std::nullopt) const;

    std::optional<CgminerCommonSummaryDto> summary;
};
