#include "cli/commands/pause_command.h"

PauseCommand::PauseCommand() : CliCommand(QStringLiteral("pause"), QStringLiteral("Pause mining on the devices in range"), {}) {}

QCoro::Task<void> PauseCommand::runCliCommand(MinersMap miners) {
    Q_UNUSED(miners);
    co_return;
}
