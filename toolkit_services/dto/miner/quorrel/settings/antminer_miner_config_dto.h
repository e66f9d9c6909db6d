#pragma once

#include <optional>
#include <vector>

#include <nlohmann/json.hpp>

#include "toolkit_services/dto/miner/quorrel/settings/antminer_miner_config_pool_dto.h"

// The "miner" member of a settings write. Only the pools are ever set; the
// other members ("cooling", "devfee", "hotel_fee", "misc", "overclock") are
// always written as null.
struct AntminerMinerConfigDto {
    std::optional<std::vector<AntminerMinerConfigPoolDto>> pools;

    nlohmann::ordered_json toJson() const;
};
