#pragma once

#include "cli/commands/cli_command.h"

// "reboot": Reboots devices in range.
class RebootCommand final : public CliCommand {
public:
    RebootCommand();

protected:
    QCoro::Task<void> runCliCommand(MinersMap miners) override;
};
