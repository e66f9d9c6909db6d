#include "cli/commands/restart_command.h"

RestartCommand::RestartCommand() : CliCommand(QStringLiteral("restart"), QStringLiteral("Restarts mining on the devices in range"), {}) {}

QCoro::Task<void> RestartCommand::runCliCommand(MinersMap miners) {
    Q_UNUSED(miners);
    co_return;
}
