#pragma once

#include <QString>

#include <cstdint>
#include <optional>

#include <nlohmann/json.hpp>

#include "toolkit_services/models/common/miner_type_enum.h"

// One device of the "DEVDETAILS" list.
class CgminerDevDetailsEntryDto {
public:
    CgminerDevDetailsEntryDto(int64_t devdetails, QString name, int64_t id, QString driver, QString kernel,
                              QString model, std::optional<QString> devicePath = std::nullopt);

    // Every key required but "Device Path"; throws std::invalid_argument.
    static CgminerDevDetailsEntryDto fromJson(const nlohmann::ordered_json& json);
    // The seven keys in order, a missing device path as null.
    nlohmann::ordered_json toJson() const;

    int64_t devdetails = 0;
    QString name;
    int64_t id = 0;
    QString driver;
    QString kernel;
    QString model;
    std::optional<QString> devicePath;
    // From the driver: "bitmicro" gives whatsMiner, "avalon" avalon, else unknown.
    MinerTypeEnum detectedType = MinerTypeEnum::unknown;

    bool operator==(const CgminerDevDetailsEntryDto&) const = default;
};
