#pragma once

#include "cli/commands/cli_command.h"

// "remove-firmware": Removes firmware from devices in range (reset to stock).
class RemoveFirmwareCommand final : public CliCommand {
public:
    RemoveFirmwareCommand();

protected:
    QCoro::Task<void> runCliCommand(MinersMap miners) override;
};
