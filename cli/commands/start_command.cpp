/*
 * Implements "start", which asks the miners service to start mining at the addresses of the chosen
 * miners.
 */
#include "cli/commands/start_command.h"

#include "toolkit_services/services/miners_service/miners_service.h"

StartCommand::StartCommand() : CliCommand(QStringLiteral("start"), QStringLiteral("Starts mining on the devices in range"), {}) {}

QCoro::Task<void> StartCommand::runCliCommand(MinersMap miners) {
    co_await MinersService::instance()->start(ipsOf(miners));
}
