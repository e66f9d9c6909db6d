#pragma once

#include <QString>
#include <QStringList>

#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

#include <nlohmann/json.hpp>

#include "toolkit_services/dto/miner/common/fan_dto.h"
#include "toolkit_services/dto/miner/common/temp_range_dto.h"
#include "toolkit_services/models/common/miner_type_enum.h"
#include "toolkit_services/models/miners/base/hr_measure_enum.h"

// The statistics of one device in a form common to every "STATS" layout.
// Every field is optional. The hash rate and its unit are both present or
// both absent and stored normalised; a power of 0 and an empty fan list are
// stored as absent.
class CgminerCommonStatsDto {
public:
    using Json = nlohmann::ordered_json;

    // The raw values, by name: CgminerCommonStatsDto({.type = ..., .elapsed = ...}).
    struct Fields {
        std::optional<QString> type;
        std::optional<QString> firmware;
        std::optional<std::chrono::seconds> elapsed;
        std::optional<double> hashrateAvg;
        std::optional<HrMeasureEnum> hashrateUnits;
        std::optional<int64_t> totalConsumption;
        std::optional<TempRangeDto> chipTemp;
        std::optional<TempRangeDto> pcbTemp;
        std::optional<std::vector<FanDto>> fans;
        std::optional<MinerTypeEnum> detectedType;
    };

    CgminerCommonStatsDto() = default;
    explicit CgminerCommonStatsDto(Fields raw);

    // The value of "STATS": picks the layout. Not a list, or an empty list:
    // the empty record. An Avalon layout that cannot be read throws; a stock or
    // product-family layout that cannot be read prints a decoding-error line to
    // standard output and gives the empty record.
    static CgminerCommonStatsDto fromJson(const Json& value);

    static CgminerCommonStatsDto fromAvalonJson(const Json& list);
    // The product-family layout when entry 1 holds "temp_pcb1", else the stock one.
    static CgminerCommonStatsDto fromAntminerJson(const Json& list);
    static CgminerCommonStatsDto fromQuorrelJson(const Json& list);
    static CgminerCommonStatsDto fromStockAntminerJson(const Json& list);

    // The range of the present values; none when there is none.
    static std::optional<TempRangeDto> _getTempRangeFromNumbers(const std::vector<std::optional<int64_t>>& values);
    // The range of every integer found in the texts split at the separator.
    static std::optional<TempRangeDto> _getTempRangeFromStrings(const std::vector<std::optional<QString>>& values,
                                                                const QString& separator = QStringLiteral("-"));

    // Each field the newer one's when present, else this one's.
    CgminerCommonStatsDto copyNonNullsFrom(const std::optional<CgminerCommonStatsDto>& newer) const;

    // True when every field is absent.
    bool isEmpty() const;

    const std::optional<QString>& type() const { return _f.type; }
    const std::optional<QString>& firmware() const { return _f.firmware; }
    const std::optional<std::chrono::seconds>& elapsed() const { return _f.elapsed; }
    const std::optional<double>& hashrateAvg() const { return _f.hashrateAvg; }
    const std::optional<HrMeasureEnum>& hashrateUnits() const { return _f.hashrateUnits; }
    const std::optional<int64_t>& totalConsumption() const { return _f.totalConsumption; }
    const std::optional<TempRangeDto>& chipTemp() const { return _f.chipTemp; }
    const std::optional<TempRangeDto>& pcbTemp() const { return _f.pcbTemp; }
    const std::optional<std::vector<FanDto>>& fans() const { return _f.fans; }
    const std::optional<MinerTypeEnum>& detectedType() const { return _f.detectedType; }

    bool operator==(const CgminerCommonStatsDto& other) const;

private:
    Fields _f;
};
