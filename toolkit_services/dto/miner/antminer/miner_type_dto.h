#pragma once

#include <QString>

#include <nlohmann/json.hpp>

// The answer of "miner_type.cgi".
struct MinerTypeDto {
    QString minerType;
    // Names the control-board kind ("CVCtrl_V1", "AMLCtrl_BHB", ...).
    QString subtype;
    QString fwVersion;

    // Every key required and a text; throws std::invalid_argument.
    static MinerTypeDto fromJson(const nlohmann::ordered_json& json);
    // {"miner_type", "subtype", "fw_version"}
    nlohmann::ordered_json toJson() const;

    bool operator==(const MinerTypeDto&) const = default;
};
