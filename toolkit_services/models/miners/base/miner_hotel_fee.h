#pragma once

#include <QString>

#include <nlohmann/json.hpp>

// The hotel-fee pool of a miner.
struct MinerHotelFee {
    QString url;
    QString worker;
    double percent = 0.0;
    bool enabled = false;

    // {"url", "worker", "percent", "enabled"}
    nlohmann::ordered_json toJson() const;

    bool operator==(const MinerHotelFee&) const = default;
};
