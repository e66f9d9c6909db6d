/*
 * Builds the JSON parameter of the restore call from the address, the SSH port and both timeouts,
 * in that key order.
 */
#include "toolkit_services/plugin_support/restore_cvitek_firmware_param.h"

nlohmann::ordered_json RestoreCvitekFirmwareParam::toJson() const {
    nlohmann::ordered_json json;
    json["ip"] = ip.toStdString();
    json["sshPort"] = sshPort;
    json["connectionTimeoutSec"] = connectionTimeoutSec;
    json["installFwTimeoutSec"] = installFwTimeoutSec;
    return json;
}
