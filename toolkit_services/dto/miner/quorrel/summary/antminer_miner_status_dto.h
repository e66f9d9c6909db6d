#pragma once

#include <QString>

#include <chrono>
#include <optional>

#include <nlohmann/json.hpp>

// The summary's "miner_status" object.
struct AntminerMinerStatusDto {
    std::optional<QString> description;
    QString minerState;  // plain text, not decoded
    std::chrono::seconds minerStateTime{0};  // the device's number truncated to whole seconds

    static AntminerMinerStatusDto fromJson(const nlohmann::ordered_json& json);
};
