#pragma once

#include <optional>

#include <nlohmann/json.hpp>

#include "toolkit_services/dto/miner/quorrel/settings/antminer_cloneable_settings_mixin.h"
#include "toolkit_services/dto/miner/quorrel/settings/antminer_config_password_dto.h"
#include "toolkit_services/dto/miner/quorrel/settings/antminer_miner_config_dto.h"

// The body of a settings write. Only "miner" or "password" is ever set; the
// other members ("layout", "network", "regional", "ssh", "ui") are always
// written as null.
struct AntminerInputConfigDto : AntminerCloneableSettingsMixin {
    std::optional<AntminerMinerConfigDto> miner;
    std::optional<AntminerConfigPasswordDto> password;

    nlohmann::ordered_json toJson() const;
};
