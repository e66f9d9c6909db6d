#pragma once

#include <QString>

#include <nlohmann/json.hpp>

// The pool of the settings' hotel fee.
struct AntminerConfigMinerHotelFeePoolDto {
    double percent = 0.0;
    QString url;
    QString worker;

    static AntminerConfigMinerHotelFeePoolDto fromJson(const nlohmann::ordered_json& json);
};
