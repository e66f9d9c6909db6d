#pragma once

#include <memory>

#include "toolkit/bloc/file_dialogs.h"
#include "toolkit/bloc/miner_list_settings_cubit.h"
#include "toolkit/bloc/miners_cubit.h"
#include "toolkit/bloc/network_ranges_cubit.h"
#include "toolkit/bloc/settings_cubit.h"
#include "toolkit/store/key_value_store.h"

// The window's four state holders, each created (and restored from the
// store) the first time it is asked for, then kept as long as this object.
// Main thread only.
class StateHolders {
public:
    explicit StateHolders(std::shared_ptr<KeyValueStore> store = KeyValueStore::instance(),
                          std::shared_ptr<FileDialogs> dialogs = nullptr);

    // Empty list, ascending-IP comparator.
    std::shared_ptr<MinersCubit> miners();
    std::shared_ptr<NetworkRangesCubit> networkRanges();
    std::shared_ptr<SettingsCubit> settings();
    // 26 visible columns in index order, then the stored ones.
    std::shared_ptr<MinerListSettingsCubit> minerListSettings();

private:
    std::shared_ptr<KeyValueStore> _store;
    std::shared_ptr<FileDialogs> _dialogs;
    std::shared_ptr<MinersCubit> _miners;
    std::shared_ptr<NetworkRangesCubit> _networkRanges;
    std::shared_ptr<SettingsCubit> _settings;
    std::shared_ptr<MinerListSettingsCubit> _minerListSettings;
};
