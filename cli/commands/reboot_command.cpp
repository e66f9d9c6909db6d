/*
 * Implements "reboot", which asks the miners service to reboot the addresses of the chosen miners.
 */
#include "cli/commands/reboot_command.h"

#include "toolkit_services/services/miners_service/miners_service.h"

RebootCommand::RebootCommand() : CliCommand(QStringLiteral("reboot"), QStringLiteral("Reboots devices in range"), {}) {}

QCoro::Task<void> RebootCommand::runCliCommand(MinersMap miners) {
    co_await MinersService::instance()->reboot(ipsOf(miners));
}
