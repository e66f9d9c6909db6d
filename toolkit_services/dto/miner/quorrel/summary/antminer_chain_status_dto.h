/*
 * Holds a chain's state and description; unknown is only the starting value before fromJson sets
 * the state.
 */
#pragma once

#include <QString>

#include <optional>

#include <nlohmann/json.hpp>

#include "toolkit_services/models/miners/base/chain_state_enum.h"

// The status of one hash-board chain.
struct AntminerChainStatusDto {
    std::optional<QString> description;
    ChainStateEnum state = ChainStateEnum::unknown;

    static AntminerChainStatusDto fromJson(const nlohmann::ordered_json& json);
};
