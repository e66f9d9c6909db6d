#pragma once

#include <QString>

#include <optional>
#include <vector>

#include <nlohmann/json.hpp>

#include "toolkit_services/dto/miner/antminer/antminer_pool_dto.h"

// The miner configuration of "get_miner_conf.cgi".
struct AntminerConfDto {
    std::vector<AntminerPoolDto> pools;
    std::optional<bool> apiListen;
    std::optional<bool> apiNetwork;
    std::optional<QString> apiGroups;
    std::optional<QString> apiAllow;
    std::optional<bool> bitmainUseVil;
    std::optional<QString> bitmainFreq;
    std::optional<bool> bitmainFanCtrl;
    std::optional<QString> bitmainFanPwm;
    std::optional<QString> bitmainVoltage;
    std::optional<QString> bitmainCcdelay;
    std::optional<QString> bitmainPwth;
    std::optional<QString> bitmainWorkMode;
    std::optional<QString> bitmainFreqLevel;

    // "pools" required; every other key optional, of its type when present.
    // Throws std::invalid_argument.
    static AntminerConfDto fromJson(const nlohmann::ordered_json& json);

    // The configuration as "set_miner_conf.cgi" takes it, keys in order:
    // "nobeeper" false, "notempoverctrl" false, "fan-customize-value" (the
    // fan-control flag, false when absent), "fan-customize-switch" (the fan
    // PWM text, "" when absent), "miner-mode", "freq-level", "freq" (each only
    // when present), "pools".
    nlohmann::ordered_json toJson() const;

    // A copy with another pool list.
    AntminerConfDto copyWith(std::vector<AntminerPoolDto> pools) const;

    bool operator==(const AntminerConfDto&) const = default;
};
