#include "toolkit_services/dto/miner/quorrel/settings/antminer_cloneable_settings_mixin.h"

#include <string>
#include <vector>

using nlohmann::ordered_json;

ordered_json AntminerCloneableSettingsMixin::createCloneableSettingsMap(const ordered_json& settings) {
    if (!settings.is_object()) return ordered_json::object();
    ordered_json copy = settings;  // a json value copies every nested map and list
    _cleanMinerSettingsJson(copy);
    _jsonTreeClean(copy);
    return copy;
}

void AntminerCloneableSettingsMixin::_cleanMinerSettingsJson(ordered_json& map) {
    for (const char* key : {"network", "password", "layout", "boot"}) map.erase(key);
    if (auto ui = map.find("ui"); ui != map.end() && ui->is_object()) ui->erase("consts");
    auto miner = map.find("miner");
    if (miner == map.end() || !miner->is_object()) return;
    miner->erase("pools");
    if (auto overclock = miner->find("overclock"); overclock != miner->end() && overclock->is_object()) {
        overclock->erase("chains");
    }
}

void AntminerCloneableSettingsMixin::_jsonTreeClean(ordered_json& map) {
    std::vector<std::string> marked;
    for (auto it = map.begin(); it != map.end(); ++it) {
        auto& value = it.value();
        if (value.is_null() || value.is_array()) {
            marked.push_back(it.key());
        } else if (value.is_object()) {
            _jsonTreeClean(value);
            if (value.empty()) marked.push_back(it.key());
        }
    }
    for (const auto& key : marked) map.erase(key);
}
