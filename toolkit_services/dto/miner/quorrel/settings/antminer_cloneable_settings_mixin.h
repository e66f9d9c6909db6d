#pragma once

#include <nlohmann/json.hpp>

// Builds the part of a raw settings map that can be copied to other miners.
class AntminerCloneableSettingsMixin {
public:
    // A new map: the deep copy of settings without the per-device members
    // ("network", "password", "layout", "boot", "ui.consts", "miner.pools",
    // "miner.overclock.chains"), without any list or null, and without the
    // maps left empty. The given map is never changed. A value that is not an
    // object gives an empty object.
    static nlohmann::ordered_json createCloneableSettingsMap(const nlohmann::ordered_json& settings);

private:
    static void _cleanMinerSettingsJson(nlohmann::ordered_json& map);
    static void _jsonTreeClean(nlohmann::ordered_json& map);
};
