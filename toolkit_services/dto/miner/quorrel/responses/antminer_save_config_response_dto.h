#pragma once

#include <nlohmann/json.hpp>

#include "toolkit_services/models/miners/base/miner_restart_response.h"

// Answer of POST "/settings"; the driver also builds it with fixed flags.
class AntminerSaveConfigResponseDto : public MinerRestartResponse {
public:
    constexpr AntminerSaveConfigResponseDto(bool rebootRequired, bool restartRequired)
        : MinerRestartResponse(rebootRequired, restartRequired) {}

    static AntminerSaveConfigResponseDto fromJson(const nlohmann::ordered_json& json);
};
