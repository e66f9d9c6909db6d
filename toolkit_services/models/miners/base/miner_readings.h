/*
 * Plain record of a miner's readings with one member per reading. Every reading except the unlock
 * flag is optional, so a reading that was never obtained stays distinct from a zero or empty
 * value. A default-constructed instance is locked and has every reading absent.
 */
#pragma once

#include <QString>

#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

#include "toolkit_services/dto/miner/common/fan_dto.h"
#include "toolkit_services/dto/miner/common/temp_range_dto.h"
#include "toolkit_services/models/miners/base/chain_state_enum.h"
#include "toolkit_services/models/miners/base/hr_measure_enum.h"
#include "toolkit_services/models/miners/base/miner_hotel_fee.h"
#include "toolkit_services/models/miners/base/miner_pool.h"
#include "toolkit_services/models/miners/base/miner_state_enum.h"

// The 19 readings of a miner as plain values, in reading order, each of the
// type of the Miner reading of the same name.
struct MinerReadings {
    // Not optional: the unlock state is always a plain yes or no, and it is false until set.
    bool unlocked = false;
    std::optional<QString> model;
    std::optional<QString> host;
    // Whole seconds; the JSON form writes this as an integer count.
    std::optional<std::chrono::seconds> uptime;
    std::optional<double> hashrate;
    // The unit of hashrate, kept apart from the number, so a hashrate means little without it.
    std::optional<HrMeasureEnum> hashrateMeasure;
    std::optional<QString> platform;
    std::optional<QString> installType;
    std::optional<QString> firmware;
    std::optional<int64_t> power;
    std::optional<TempRangeDto> chipTemp;
    std::optional<TempRangeDto> boardTemp;
    // Absent and empty differ here: absent means not read, while an empty list is a reading with
    // no fans.
    std::optional<std::vector<FanDto>> fanSpeed;
    std::optional<std::vector<MinerPool>> pools;
    std::optional<std::vector<ChainStateEnum>> chainState;
    std::optional<MinerStateEnum> minerStatus;
    std::optional<QString> minerPreset;
    std::optional<MinerHotelFee> hotelFee;
    std::optional<QString> topPreset;
};
