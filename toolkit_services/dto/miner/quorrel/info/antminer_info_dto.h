/*
 * Declares the record for the info reply. The build and firmware texts, the miner name and the
 * unit are plain members. The other descriptive texts and the system block are optionals, and
 * fromJson fills them all.
 */
#pragma once

#include <QString>

#include <optional>

#include <nlohmann/json.hpp>

#include "toolkit_services/dto/miner/quorrel/info/quorrel_system_info_dto.h"
#include "toolkit_services/models/miners/base/hr_measure_enum.h"

// Reply of GET "/info".
struct AntminerInfoDto {
    QString buildTime;
    QString fwName;
    QString fwVersion;
    std::optional<QString> installType;
    QString miner;
    std::optional<QString> minerModel;
    std::optional<QString> model;
    std::optional<QString> platform;
    HrMeasureEnum hrMeasure = HrMeasureEnum::tHs;  // TH/s when the device sends none
    std::optional<QuorrelSystemInfoDto> system;

    static AntminerInfoDto fromJson(const nlohmann::ordered_json& json);
};
