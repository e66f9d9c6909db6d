#pragma once

#include "cli/commands/cli_command.h"

// "pause": Pause mining on the devices in range.
class PauseCommand final : public CliCommand {
public:
    PauseCommand();

protected:
    QCoro::Task<void> runCliCommand(MinersMap miners) override;
};
