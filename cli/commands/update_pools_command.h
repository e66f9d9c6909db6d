#pragma once

#include "cli/commands/cli_command.h"
#include "toolkit_services/models/tasks/implementations/change_pools_task/pool_change.h"

// "update-pools": changes up to three pools of every chosen miner; worker
// names may hold insertions filled per miner.
class UpdatePoolsCommand final : public CliCommand {
public:
    UpdatePoolsCommand();

protected:
    void addCommandOptions() override;
    QCoro::Task<std::optional<QString>> getOptionsError() override;
    QCoro::Task<void> runCliCommand(MinersMap miners) override;

private:
    // The three slots from the options: skip where a pool was not given,
    // empty where its three values are "", edit otherwise (validated).
    std::vector<PoolChange> poolChanges() const;
};
