#pragma once

#include <chrono>
#include <optional>

#include <nlohmann/json.hpp>

#include "toolkit_services/dto/miner/common/temp_range_dto.h"
#include "toolkit_services/models/miners/base/hr_measure_enum.h"

// The "SUMMARY" part of a cgminer summary answer. The hash rate and its unit
// are both present or both absent, and stored normalised.
class CgminerCommonSummaryDto {
public:
    CgminerCommonSummaryDto(std::optional<double> hashrateAvg = std::nullopt,
                            std::optional<HrMeasureEnum> hashrateUnits = std::nullopt,
                            std::optional<TempRangeDto> chipTemp = std::nullopt,
                            std::optional<std::chrono::seconds> elapsed = std::nullopt);

    // The value of "SUMMARY" (a list gives its first element); throws
    // std::invalid_argument when it cannot be read.
    static CgminerCommonSummaryDto fromJson(const nlohmann::ordered_json& value);

    // Each field the newer one's when present, else this one's.
    CgminerCommonSummaryDto copyNonNullsFrom(const std::optional<CgminerCommonSummaryDto>& newer) const;

    const std::optional<double>& hashrateAvg() const { return _hashrateAvg; }
    const std::optional<HrMeasureEnum>& hashrateUnits() const { return _hashrateUnits; }
    const std::optional<TempRangeDto>& chipTemp() const { return _chipTemp; }
    const std::optional<std::chrono::seconds>& elapsed() const { return _elapsed; }

    bool operator==(const CgminerCommonSummaryDto&) const = default;

private:
    std::optional<double> _hashrateAvg;
    std::optional<HrMeasureEnum> _hashrateUnits;
    std::optional<TempRangeDto> _chipTemp;
    std::optional<std::chrono::seconds> _elapsed;
};
