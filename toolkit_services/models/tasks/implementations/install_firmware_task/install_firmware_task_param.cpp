/*
 * Turns the operator's install input into the plug-in parameter for one attempt. It checks the
 * port and scales both time-outs by the attempt number, so later attempts wait longer.
 */
#include "toolkit_services/models/tasks/implementations/install_firmware_task/install_firmware_task_param.h"

#include "toolkit_services/exceptions/validation_exception.h"
#include "toolkit_services/extensions/network_timeout_iterator_extension.h"

InstallFirmwareParam InstallFirmwareTaskParam::toFfiParam(
    const QString& ip, int attempt, const std::vector<std::optional<NetworkTimeoutSettings>>& timeouts) const {
    // The port is checked on each call, so a bad port fails every attempt before the plug-in runs.
    if (sshPort < 1 || sshPort > 65535) {
        throw ValidationException(QStringLiteral("SSH port %1 is not valid: it must be from 1 to 65535").arg(sshPort));
    }
    InstallFirmwareParam param;
    param.ip = ip.section(QLatin1Char(':'), 0, 0);
    param.sshPort = sshPort;
    param.firmwaresDirectory = firmwaresDirectory;
    param.firmwareName = firmwareName;
    param.firmwareVersion = firmwareVersion;
    if (forceModel) param.forceModel = installFwForceModelWireText(*forceModel);
    // With U = 10 and attempt 2 this is 20; with S = 60 the install time-out below is 60 * 2 * 2 =
    // 240.
    param.connectionTimeoutSec = getValueFromSettingsList(timeouts, &NetworkTimeoutSettings::updateConnection) * attempt;
    param.installFwTimeoutSec = getValueFromSettingsList(timeouts, &NetworkTimeoutSettings::send) * 2 * attempt;
    return param;
}
