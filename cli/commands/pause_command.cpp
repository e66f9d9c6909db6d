/*
 * Implements "pause", which asks the miners service to stop mining at the addresses of the chosen
 * miners.
 */
#include "cli/commands/pause_command.h"

#include "toolkit_services/services/miners_service/miners_service.h"

PauseCommand::PauseCommand() : CliCommand(QStringLiteral("pause"), QStringLiteral("Pause mining on the devices in range"), {}) {}

QCoro::Task<void> PauseCommand::runCliCommand(MinersMap miners) {
    co_await MinersService::instance()->stop(ipsOf(miners));
}
