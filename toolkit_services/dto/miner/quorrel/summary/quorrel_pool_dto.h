#pragma once

#include <QString>

#include <optional>

#include <nlohmann/json.hpp>

// One entry of the summary's "pools".
struct QuorrelPoolDto {
    std::optional<QString> pass;
    QString url;
    QString user;
    std::optional<QString> poolType;

    // Pool types compared without regard to letter case.
    bool isUserPool() const;
    bool isHotelFee() const;

    static QuorrelPoolDto fromJson(const nlohmann::ordered_json& json);
};
