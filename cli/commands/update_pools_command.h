#pragma once

#include "cli/commands/cli_command.h"

// "update-pools": changes up to three pools of every chosen miner; worker
// names may hold insertions filled per miner.
class UpdatePoolsCommand final : public CliCommand {
public:
    UpdatePoolsCommand();

protected:
    void addCommandOptions() override;
    QCoro::Task<std::optional<QString>> getOptionsError() override;
    QCoro::Task<void> runCliCommand(MinersMap miners) override;
};
