#pragma once

#include <QString>

#include <nlohmann/json.hpp>

// The miner information of "get_minerinfo.cgi".
struct AvalonMinerInfoDto {
    QString version;
    QString hwtype;

    // Both keys required and texts; throws std::invalid_argument.
    static AvalonMinerInfoDto fromJson(const nlohmann::ordered_json& json);
    // {"version", "hwtype"}
    nlohmann::ordered_json toJson() const;

    bool operator==(const AvalonMinerInfoDto&) const = default;
};
