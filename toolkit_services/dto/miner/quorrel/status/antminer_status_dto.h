/*
 * Declares the status reply record that fromJson fills.
 */
#pragma once

#include <QString>

#include <optional>

#include <nlohmann/json.hpp>

#include "toolkit_services/models/miners/base/miner_state_enum.h"

// Reply of GET "/status".
struct AntminerStatusDto {
    std::optional<QString> description;
    // stopped is only the starting value; fromJson overwrites it from "miner_state" on every
    // successful parse.
    MinerStateEnum minerState = MinerStateEnum::stopped;
    double minerStateTime = 0.0;  // seconds, as the device reports them
    bool rebootRequired = false;
    bool restartRequired = false;
    bool findMiner = false;
    bool unlocked = false;
    std::optional<QString> warranty;

    static AntminerStatusDto fromJson(const nlohmann::ordered_json& json);
};
