#pragma once

#include <QString>

#include <nlohmann/json.hpp>

// The answer of "set_miner_conf.cgi" to a JSON configuration.
struct AntminerConfigResponseDto {
    QString stats;
    QString code;
    QString msg;

    // Every key required and a text; throws std::invalid_argument.
    static AntminerConfigResponseDto fromJson(const nlohmann::ordered_json& json);
    // {"stats", "code", "msg"}
    nlohmann::ordered_json toJson() const;

    bool operator==(const AntminerConfigResponseDto&) const = default;
};
