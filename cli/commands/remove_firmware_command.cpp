#include "cli/commands/remove_firmware_command.h"

RemoveFirmwareCommand::RemoveFirmwareCommand() : CliCommand(QStringLiteral("remove-firmware"), QStringLiteral("Removes firmware from devices in range (reset to stock)"), {}) {}

QCoro::Task<void> RemoveFirmwareCommand::runCliCommand(MinersMap miners) {
    Q_UNUSED(miners);
    co_return;
}
