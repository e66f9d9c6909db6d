/*
 * Implements "remove-firmware", which asks the miners service to remove the firmware at the
 * addresses of the chosen miners.
 */
#include "cli/commands/remove_firmware_command.h"

#include "toolkit_services/services/miners_service/miners_service.h"

RemoveFirmwareCommand::RemoveFirmwareCommand() : CliCommand(QStringLiteral("remove-firmware"), QStringLiteral("Removes firmware from devices in range (reset to stock)"), {}) {}

QCoro::Task<void> RemoveFirmwareCommand::runCliCommand(MinersMap miners) {
    co_await MinersService::instance()->removeFirmware(ipsOf(miners));
}
