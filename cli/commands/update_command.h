#pragma once

#include "cli/commands/cli_command.h"

// "update": sends a firmware file to the chosen miners, at most 3 at a time.
// Its filters are mandatory.
class UpdateCommand final : public CliCommand {
public:
    UpdateCommand();

protected:
    void addCommandOptions() override;
    QCoro::Task<std::optional<QString>> getOptionsError() override;
    QCoro::Task<void> runCliCommand(MinersMap miners) override;
};
