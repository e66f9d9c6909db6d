#pragma once

#include <QString>

#include <nlohmann/json.hpp>

#include "toolkit_services/models/miners/base/miner_pool.h"

// One pool of a settings write; also read from the settings' miner "pools".
struct AntminerMinerConfigPoolDto {
    QString pass;
    QString url;
    QString user;

    static AntminerMinerConfigPoolDto fromBaseMinerPool(const MinerPool& pool);

    nlohmann::ordered_json toJson() const;
    static AntminerMinerConfigPoolDto fromJson(const nlohmann::ordered_json& json);
};
