/*
 * Builds the default column list and copies of the state with a replaced list; a nullopt list
 * keeps the current one.
 */
#include "toolkit/bloc/miner_list_settings_cubit_state.h"

#include "toolkit_services/models/miners/base/miner_field_enum.h"

std::vector<ItemConfiguration> MinerListSettingsCubitState::defaultColumns() {
    return ItemConfiguration::defaultList(kMinerFieldCount);
}

MinerListSettingsCubitState MinerListSettingsCubitState::copyWith(
    std::optional<std::vector<ItemConfiguration>> columns) const {
    MinerListSettingsCubitState copy = *this;
    if (columns) copy.columnsConfiguration = std::move(*columns);
    return copy;
}
