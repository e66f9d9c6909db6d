#pragma once

#include <QString>

#include <vector>

#include <nlohmann/json.hpp>

#include "toolkit_services/models/miners/base/miner_pool.h"

// The pool configuration of "updatecgconf.cgi" and "cgconf.cgi".
struct AvalonCgConfigDto {
    QString pool1;
    QString worker1;
    QString passwd1;
    QString pool2;
    QString worker2;
    QString passwd2;
    QString pool3;
    QString worker3;
    QString passwd3;
    // The work mode, passed back unchanged.
    QString mode;

    // Every key required and a text; throws std::invalid_argument.
    static AvalonCgConfigDto fromJson(const nlohmann::ordered_json& json);
    // "pool1", "worker1", "passwd1", ... "passwd3", "mode", in that order.
    nlohmann::ordered_json toJson() const;

    // Always three pools.
    std::vector<MinerPool> toMinerPoolsList() const;
    // Pool N from the N-th pool of the list, three empty texts when the list is shorter.
    static AvalonCgConfigDto fromMinersList(const QString& mode, const std::vector<MinerPool>& pools);

    bool operator==(const AvalonCgConfigDto&) const = default;
};
