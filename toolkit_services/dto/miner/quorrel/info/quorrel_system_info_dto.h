/*
 * Declares the info's system block; the memory members start at zero and the network status is
 * held by value, not as an optional, so a parsed record always carries one.
 */
#pragma once

#include <QString>

#include <cstdint>

#include <nlohmann/json.hpp>

#include "toolkit_services/dto/miner/quorrel/info/antminer_system_info_network_status_dto.h"

// The info's "system" object.
struct QuorrelSystemInfoDto {
    std::int64_t memBuf = 0;
    std::int64_t memBufPercent = 0;
    std::int64_t memFree = 0;
    std::int64_t memFreePercent = 0;
    std::int64_t memTotal = 0;
    QString fileSystemVersion;
    QString minerName;
    AntminerSystemInfoNetworkStatusDto networkStatus;
    QString os;
    QString uptime;  // kept as the device's text

    static QuorrelSystemInfoDto fromJson(const nlohmann::ordered_json& json);
};
