#pragma once

#include <QString>

#include <array>

// The 26 table fields of a miner, in column order (the pool names are spelt "ulr").
enum class MinerFieldEnum {
    ip,
    lockState,
    model,
    uptime,
    hashrate,
    minerPreset,
    topPreset,
    minerStatus,
    chainState,
    platform,
    installType,
    firmware,
    power,
    chipTemp,
    boardTemp,
    fanSpeed,
    pool1ulr,
    pool1worker,
    pool2ulr,
    pool2worker,
    pool3ulr,
    pool3worker,
    hotelFeeEnabled,
    hotelFeeUrl,
    hotelFeeWorker,
    hotelFeePercent,
};

inline constexpr int kMinerFieldCount = 26;

// Every field in order.
const std::array<MinerFieldEnum, kMinerFieldCount>& allMinerFields();

// The header label ("Chip t˚", with U+02DA).
QString getStringValue(MinerFieldEnum field);
