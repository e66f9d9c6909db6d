/*
 * Reads the "SUMMARY" value of a cgminer summary answer into a hash rate with its unit, a chip
 * temperature range and the run time. It also merges two readings field by field. The constructor
 * normalises the rate and unit pair and keeps neither when one is missing; fromJson and
 * copyNonNullsFrom both build through it.
 */
#include "toolkit_services/dto/miner/cgminer/cgminer_common_summary_dto.h"

#include <stdexcept>

#include "toolkit_services/dto/miner/cgminer/cgminer_json_reader.h"

CgminerCommonSummaryDto::CgminerCommonSummaryDto(std::optional<double> hashrateAvg,
                                                 std::optional<HrMeasureEnum> hashrateUnits,
                                                 std::optional<TempRangeDto> chipTemp,
                                                 std::optional<std::chrono::seconds> elapsed)
    : _chipTemp(std::move(chipTemp)), _elapsed(elapsed) {
    // With only one of the two given, both members keep their default nullopt.
    if (hashrateAvg && hashrateUnits) {
        const auto [value, unit] = hrMeasureNormalize(*hashrateUnits, *hashrateAvg);
        _hashrateAvg = value;
        _hashrateUnits = unit;
    }
}

CgminerCommonSummaryDto CgminerCommonSummaryDto::fromJson(const nlohmann::ordered_json& value) {
    using R = CgminerJsonReader;
    const nlohmann::ordered_json* source = &value;
    // A list yields its first element and an empty list throws; any other value must be an object.
    if (value.is_array()) {
        if (value.empty()) throw std::invalid_argument("\"SUMMARY\" is an empty list");
        source = &value.front();
    }
    const auto& json = R::object(*source, "\"SUMMARY\"");

    std::optional<double> hashrate;
    std::optional<HrMeasureEnum> unit;
    // "GHS av" wins over "MHS av" when both exist. If the chosen value reads as absent, the
    // constructor also drops its unit.
    if (R::has(json, "GHS av")) {
        hashrate = R::optionalDouble(json, "GHS av");
        unit = HrMeasureEnum::gHs;
    } else if (R::has(json, "MHS av")) {
        hashrate = R::optionalDouble(json, "MHS av");
        unit = HrMeasureEnum::mHs;
    }

    std::optional<TempRangeDto> chipTemp;
    // Both keys are needed; a lone min or max leaves the range absent, while an unreadable value
    // of either makes the reader throw, naming the key.
    if (R::has(json, "Chip Temp Min") && R::has(json, "Chip Temp Max")) {
        TempRangeDto range;
        range.max = R::truncatedNumber(json.at("Chip Temp Max"), "Chip Temp Max");
        range.min = R::truncatedNumber(json.at("Chip Temp Min"), "Chip Temp Min");
        chipTemp = range;
    }

    std::optional<std::chrono::seconds> elapsed;
    if (auto it = json.find("Elapsed"); it != json.end()) {
        // An unreadable "Elapsed" is left absent instead of throwing, unlike the temperatures.
        if (auto seconds = R::tryTruncatedNumber(*it)) elapsed = std::chrono::seconds(*seconds);
    }
    return CgminerCommonSummaryDto(hashrate, unit, chipTemp, elapsed);
}

CgminerCommonSummaryDto CgminerCommonSummaryDto::copyNonNullsFrom(
    const std::optional<CgminerCommonSummaryDto>& newer) const {
    if (!newer) return *this;
    // Building through the constructor applies normalisation and the both-or-neither rule to the
    // merged pair.
    return CgminerCommonSummaryDto(newer->_hashrateAvg ? newer->_hashrateAvg : _hashrateAvg,
                                   newer->_hashrateUnits ? newer->_hashrateUnits : _hashrateUnits,
                                   newer->_chipTemp ? newer->_chipTemp : _chipTemp,
                                   newer->_elapsed ? newer->_elapsed : _elapsed);
}
