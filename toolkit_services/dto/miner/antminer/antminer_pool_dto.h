#pragma once

#include <QString>

#include <nlohmann/json.hpp>

#include "toolkit_services/models/miners/base/miner_pool.h"

// One pool of the miner configuration.
struct AntminerPoolDto {
    QString url;
    QString user;
    QString pass;

    static AntminerPoolDto fromMinerPool(const MinerPool& pool);
    MinerPool toMinerPool() const;

    // Every key required and a text; throws std::invalid_argument.
    static AntminerPoolDto fromJson(const nlohmann::ordered_json& json);
    // {"url", "user", "pass"}
    nlohmann::ordered_json toJson() const;

    bool operator==(const AntminerPoolDto&) const = default;
};
