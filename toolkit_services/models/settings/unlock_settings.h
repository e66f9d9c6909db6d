#pragma once

#include <nlohmann/json.hpp>
#include <tsl/ordered_map.h>

#include <optional>

#include "toolkit_services/models/common/miner_type_enum.h"
#include "toolkit_services/models/common/unlock_method.h"

// How to unlock each firmware family, and the discovery switches.
struct UnlockSettings {
    using MinersUnlockMap = tsl::ordered_map<MinerTypeEnum, std::optional<UnlockMethod>>;

    MinersUnlockMap minersUnlock;
    // Readers treat absent as false.
    std::optional<bool> skipUnknown;
    // Readers treat absent as true.
    std::optional<bool> restoreCvitekFirmware;

    static const UnlockSettings& defaults();

    // A copy; each flag is the given one or the current one.
    UnlockSettings copyWith(std::optional<bool> skipUnknown = std::nullopt,
                            std::optional<bool> restoreCvitekFirmware = std::nullopt) const;

    nlohmann::ordered_json toJson() const;
    // "minersUnlock" is required; an unknown family key fails the read.
    // Throws std::invalid_argument.
    static UnlockSettings fromJson(const nlohmann::ordered_json& json);

    bool operator==(const UnlockSettings& other) const;
};
