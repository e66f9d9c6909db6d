#pragma once

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

#include "toolkit_services/models/settings/network_timeout_settings.h"
#include "toolkit_services/models/tasks/implementations/install_firmware_task/install_fw_force_model_enum.h"
#include "toolkit_services/plugin_support/install_firmware_param.h"

// The operator's input to a firmware install.
struct InstallFirmwareTaskParam {
    std::int64_t sshPort = 22;
    QString firmwaresDirectory;
    QString firmwareName;
    QString firmwareVersion;
    // None: the plug-in detects the model.
    std::optional<InstallFwForceModelEnum> forceModel;

    // The plug-in parameter of one attempt (1, 2, 3) on the miner at ip:
    // "ip" without its ":port"; connectionTimeoutSec = U * attempt and
    // installFwTimeoutSec = S * 2 * attempt, U and S being the update-connection
    // and send time-outs of the first set in timeouts that has them (the
    // range's, then the application's), else the defaults (30 s and 120 s).
    // Throws ValidationException when sshPort is outside 1..65535.
    InstallFirmwareParam toFfiParam(const QString& ip, int attempt,
                                    const std::vector<std::optional<NetworkTimeoutSettings>>& timeouts) const;

    bool operator==(const InstallFirmwareTaskParam&) const = default;
};
