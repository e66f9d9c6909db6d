/*
 * Serializes the install_firmware parameter as one ordered JSON object, so the keys reach the
 * plug-in in this order.
 */
#include "toolkit_services/plugin_support/install_firmware_param.h"

nlohmann::ordered_json InstallFirmwareParam::toJson() const {
    nlohmann::ordered_json json;
    json["ip"] = ip.toStdString();
    json["sshPort"] = sshPort;
    json["firmwaresDirectory"] = firmwaresDirectory.toStdString();
    json["firmwareName"] = firmwareName.toStdString();
    json["firmwareVersion"] = firmwareVersion.toStdString();
    // An absent forceModel is written as JSON null, so the key is always present.
    json["forceModel"] = forceModel ? nlohmann::ordered_json(forceModel->toStdString()) : nlohmann::ordered_json();
    json["connectionTimeoutSec"] = connectionTimeoutSec;
    json["installFwTimeoutSec"] = installFwTimeoutSec;
    return json;
}
