/*
 * Keeps the miners table's column list: the constructor sets up a one-shot re-write timer and then
 * restores the stored record, the setter publishes a normalized list, and toJson and fromJson
 * convert between the state and its stored record.
 */
#include "toolkit/bloc/miner_list_settings_cubit.h"

#include <stdexcept>

#include "toolkit_services/models/miners/base/miner_field_enum.h"

MinerListSettingsCubit::MinerListSettingsCubit(std::shared_ptr<KeyValueStore> store)
    : PersistedCubit(QString::fromLatin1(kStorageKey), MinerListSettingsCubitState{}, std::move(store)) {
    _rewriteTimer.setSingleShot(true);
    _rewriteTimer.setInterval(kRewriteDelayMs);
    _rewriteTimer.callOnTimeout([this] { writeCurrent(); });
    restore();
}

void MinerListSettingsCubit::setMinerListSetting(std::vector<ItemConfiguration> columns) {
    publish(state().copyWith(ItemConfiguration::normalized(columns, kMinerFieldCount)));
    // Example: calls at 0, 100 and 250 ms give one extra write at 300 ms; a call at 350 ms finds
    // the timer stopped and starts a new one that fires at 650 ms.
    if (!_rewriteTimer.isActive()) _rewriteTimer.start();
}

nlohmann::ordered_json MinerListSettingsCubit::toJson(const MinerListSettingsCubitState& state) const {
    nlohmann::ordered_json columns = nlohmann::ordered_json::array();
    for (const ItemConfiguration& entry : state.columnsConfiguration) columns.push_back(entry.toJson());
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    json["columnsConfiguration"] = std::move(columns);
    return json;
}

MinerListSettingsCubit::Restored MinerListSettingsCubit::fromJson(const nlohmann::ordered_json& json) const {
    const auto it = json.find("columnsConfiguration");
    if (it == json.end() || !it->is_array()) {
        throw std::invalid_argument("\"columnsConfiguration\" must be an array");
    }
    std::vector<ItemConfiguration> columns;
    for (const auto& entry : *it) columns.push_back(ItemConfiguration::fromJson(entry));
    // An empty array passes and normalized turns it into every column in index order, all visible.
    return Restored{MinerListSettingsCubitState{ItemConfiguration::normalized(columns, kMinerFieldCount)}, true};
}
