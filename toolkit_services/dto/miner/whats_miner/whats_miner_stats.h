#pragma once

#include <QString>

#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

#include "toolkit_services/dto/miner/common/fan_dto.h"
#include "toolkit_services/dto/miner/common/temp_range_dto.h"
#include "toolkit_services/models/miners/base/hr_measure_enum.h"

class HtmlPageScanner;

// The readings of the device's status page (cgminer status table). Every
// value the page does not give is absent; the fans are never an empty list.
class WhatsMinerStats {
public:
    static WhatsMinerStats fromHtml(const QString& html);

    std::optional<double> hashrate;
    std::optional<HrMeasureEnum> hashrateUnits;
    std::optional<std::vector<FanDto>> fans;
    std::optional<TempRangeDto> chipTemp;
    std::optional<int64_t> power;
    std::optional<std::chrono::seconds> uptime;

    // The unit named in the header text of the average hash rate column.
    static std::optional<HrMeasureEnum> _parseHashrateUnits(const QString& html);
    static std::optional<std::vector<FanDto>> _parseFanSpeed(const QString& html);
    static std::optional<TempRangeDto> _parseChipTempRange(const QString& html);
    static std::optional<std::chrono::seconds> _parseUptime(const QString& html);
    // "2d 3h 4m 5s" and its partial forms; a piece that does not read counts 0.
    static std::optional<std::chrono::seconds> parseUptimeText(const QString& text);

private:
    WhatsMinerStats() = default;

    static std::optional<HrMeasureEnum> unitsOf(const HtmlPageScanner& page);
    static std::optional<std::vector<FanDto>> fansOf(const HtmlPageScanner& page);
    static std::optional<TempRangeDto> chipTempOf(const HtmlPageScanner& page);
    static std::optional<std::chrono::seconds> uptimeOf(const HtmlPageScanner& page);
};
