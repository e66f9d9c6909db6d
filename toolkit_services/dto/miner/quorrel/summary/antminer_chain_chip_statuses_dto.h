#pragma once

#include <cstdint>

#include <nlohmann/json.hpp>

// Chip counts of one hash-board chain, by colour.
struct AntminerChainChipStatusesDto {
    std::int64_t grey = 0;
    std::int64_t orange = 0;
    std::int64_t red = 0;

    static AntminerChainChipStatusesDto fromJson(const nlohmann::ordered_json& json);
};
