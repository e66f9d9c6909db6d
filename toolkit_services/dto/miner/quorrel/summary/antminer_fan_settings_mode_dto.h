#pragma once

#include <QString>

#include <nlohmann/json.hpp>

// The fan control mode of the summary's cooling settings.
struct AntminerFanSettingsModeDto {
    QString name;

    static AntminerFanSettingsModeDto fromJson(const nlohmann::ordered_json& json);
};
