#pragma once

#include <QString>

#include <optional>

#include "toolkit_services/plugin_support/miner_handler_param.h"

// The parameter of "install_firmware": "ip", "sshPort", "firmwaresDirectory",
// "firmwareName", "firmwareVersion", "forceModel" (wire text or null),
// "connectionTimeoutSec", "installFwTimeoutSec".
class InstallFirmwareParam : public MinerHandlerParam {
public:
    QString firmwaresDirectory;
    QString firmwareName;
    QString firmwareVersion;
    std::optional<QString> forceModel;

    nlohmann::ordered_json toJson() const override;
};
