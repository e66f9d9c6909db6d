#pragma once

#include <cstdint>

#include <nlohmann/json.hpp>

// Answer of the firmware update and removal requests.
struct AntminerRebootAfterResponseDto {
    std::int64_t after = 0;

    static AntminerRebootAfterResponseDto fromJson(const nlohmann::ordered_json& json);
};
