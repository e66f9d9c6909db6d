#pragma once

#include <optional>
#include <vector>

#include "toolkit/bloc/item_configuration.h"

// The column settings of the miners table: one entry per column (the 26
// miner fields), in display order.
struct MinerListSettingsCubitState {
    std::vector<ItemConfiguration> columnsConfiguration = defaultColumns();

    // The 26 columns in field order, all visible.
    static std::vector<ItemConfiguration> defaultColumns();

    MinerListSettingsCubitState copyWith(std::optional<std::vector<ItemConfiguration>> columnsConfiguration) const;
};
