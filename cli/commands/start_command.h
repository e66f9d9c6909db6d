#pragma once

#include "cli/commands/cli_command.h"

// "start": Starts mining on the devices in range.
class StartCommand final : public CliCommand {
public:
    StartCommand();

protected:
    QCoro::Task<void> runCliCommand(MinersMap miners) override;
};
