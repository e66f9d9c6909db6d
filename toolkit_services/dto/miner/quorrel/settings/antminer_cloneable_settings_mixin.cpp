/*
 * Builds a settings map fit to copy to other miners: a deep copy of the input loses its per-device
 * keys and then, recursively, every null, every list and every map left empty. Erasing runs first,
 * so a map it empties, like an "overclock" holding only "chains", is dropped too; the root itself
 * always stays, even when empty.
 */
#include "toolkit_services/dto/miner/quorrel/settings/antminer_cloneable_settings_mixin.h"

#include <string>
#include <vector>

using nlohmann::ordered_json;

ordered_json AntminerCloneableSettingsMixin::createCloneableSettingsMap(const ordered_json& settings) {
    // Returning here keeps _jsonTreeClean from being handed a non-object, which get_ref would
    // reject.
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
    using Members = ordered_json::object_t::Container;
    Members& members = map.get_ref<ordered_json::object_t&>();
    std::vector<bool> marked(members.size(), false);
    bool anyMarked = false;
    for (std::size_t i = 0; i < members.size(); ++i) {
        auto& value = members[i].second;
        // Children are cleaned before the test below, so {"a": {"b": null}} first loses "b", then
        // "a" counts as an empty map and goes too.
        if (value.is_object()) _jsonTreeClean(value);
        marked[i] = value.is_null() || value.is_array() || (value.is_object() && value.empty());
        anyMarked = anyMarked || marked[i];
    }
    if (!anyMarked) return;
    // One pass: removing the members one by one would shift the rest each time.
    Members kept;
    kept.reserve(members.size());
    for (std::size_t i = 0; i < members.size(); ++i) {
        if (!marked[i]) kept.emplace_back(members[i].first, std::move(members[i].second));
    }
    members = std::move(kept);
}
