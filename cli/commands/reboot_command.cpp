#include "cli/commands/reboot_command.h"

RebootCommand::RebootCommand() : CliCommand(QStringLiteral("reboot"), QStringLiteral("Reboots devices in range"), {}) {}

QCoro::Task<void> RebootCommand::runCliCommand(MinersMap miners) {
    Q_UNUSED(miners);
    co_return;
}
