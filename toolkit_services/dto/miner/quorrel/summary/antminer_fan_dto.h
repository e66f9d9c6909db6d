#pragma once

#include <QString>

#include <cstdint>
#include <optional>

#include <nlohmann/json.hpp>

#include "toolkit_services/dto/miner/common/fan_dto.h"

// One fan of the summary's cooling; its rpm is the fan speed.
class AntminerFanDto : public FanDto {
public:
    std::int64_t id = 0;
    std::optional<QString> status;

    static AntminerFanDto fromJson(const nlohmann::ordered_json& json);
};
