#pragma once

#include "cli/commands/cli_command.h"

// "restart": Restarts mining on the devices in range.
class RestartCommand final : public CliCommand {
public:
    RestartCommand();

protected:
    QCoro::Task<void> runCliCommand(MinersMap miners) override;
};
