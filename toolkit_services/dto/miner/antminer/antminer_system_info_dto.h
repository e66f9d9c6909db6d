#pragma once

#include <QString>

#include <nlohmann/json.hpp>

// The part of "get_system_info.cgi" that is read.
struct AntminerSystemInfoDto {
    QString minertype;

    // "minertype" required, a text; throws std::invalid_argument.
    static AntminerSystemInfoDto fromJson(const nlohmann::ordered_json& json);
    // {"minertype"}
    nlohmann::ordered_json toJson() const;

    bool operator==(const AntminerSystemInfoDto&) const = default;
};
