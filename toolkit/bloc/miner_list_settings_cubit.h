#pragma once

#include <QTimer>

#include <memory>
#include <vector>

#include "toolkit/bloc/item_configuration.h"
#include "toolkit/bloc/miner_list_settings_cubit_state.h"
#include "toolkit/bloc/persisted_cubit.h"

// The miners table's column settings, persisted under "MinerListSettingsCubit"
// as {"columnsConfiguration": [ItemConfiguration...]} in display order.
//
// Restoring: "columnsConfiguration" is required and every entry must convert
// (else the whole record is not used); entries whose index is not a column
// index and repeated indexes (the first is kept) are dropped, then the missing
// columns are appended, visible, in index order.
class MinerListSettingsCubit : public PersistedCubit<MinerListSettingsCubitState> {
public:
    static constexpr const char* kStorageKey = "MinerListSettingsCubit";
    // Delay of the second write after the first change of a burst.
    static constexpr int kRewriteDelayMs = 300;

    explicit MinerListSettingsCubit(std::shared_ptr<KeyValueStore> store = KeyValueStore::instance());

    // Publishes (and writes) the column list, made valid for the 26 columns
    // (see ItemConfiguration::normalized), and, when no re-write timer runs,
    // starts one that writes the current state once more 300 ms later (not a
    // debounce: later calls do not restart it).
    void setMinerListSetting(std::vector<ItemConfiguration> columns);

    nlohmann::ordered_json toJson(const MinerListSettingsCubitState& state) const override;

protected:
    Restored fromJson(const nlohmann::ordered_json& json) const override;

private:
    QTimer _rewriteTimer;
};
