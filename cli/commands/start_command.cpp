#include "cli/commands/start_command.h"

StartCommand::StartCommand() : CliCommand(QStringLiteral("start"), QStringLiteral("Starts mining on the devices in range"), {}) {}

QCoro::Task<void> StartCommand::runCliCommand(MinersMap miners) {
    Q_UNUSED(miners);
    co_return;
}
