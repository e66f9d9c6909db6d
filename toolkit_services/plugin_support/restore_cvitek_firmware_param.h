#pragma once

#include "toolkit_services/plugin_support/miner_handler_param.h"

// The parameter of "restore_cvitek_firmware": "ip", "sshPort",
// "connectionTimeoutSec", "installFwTimeoutSec".
class RestoreCvitekFirmwareParam : public MinerHandlerParam {
public:
    nlohmann::ordered_json toJson() const override;
};
