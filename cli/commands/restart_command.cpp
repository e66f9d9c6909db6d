/*
 * Implements "restart", which asks the miners service to restart mining at the addresses of the
 * chosen miners.
 */
#include "cli/commands/restart_command.h"

#include "toolkit_services/services/miners_service/miners_service.h"

RestartCommand::RestartCommand() : CliCommand(QStringLiteral("restart"), QStringLiteral("Restarts mining on the devices in range"), {}) {}

QCoro::Task<void> RestartCommand::runCliCommand(MinersMap miners) {
    co_await MinersService::instance()->restart(ipsOf(miners));
}
