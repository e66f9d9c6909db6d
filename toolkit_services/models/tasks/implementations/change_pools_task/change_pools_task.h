#pragma once

#include <QString>

#include <memory>
#include <optional>
#include <vector>

#include "toolkit_services/models/tasks/base/miners_task/void_result_miners_task.h"
#include "toolkit_services/models/tasks/implementations/change_pools_task/pool_change.h"
#include "toolkit_services/models/tasks/implementations/miner_restart_pair.h"

// "Change pools": writes the pools built for each miner (worker names filled
// per miner). It works on validated copies of the changes, made when it is
// built: when one of them is invalid, every iteration fails with its
// validation message and nothing is sent.
class ChangePoolsTask : public VoidResultMinersTask<MinerRestartPair> {
public:
    // Three slots; none leaves a slot unchanged.
    ChangePoolsTask(MinersMap miners, std::vector<std::optional<PoolChange>> pools, bool quiet = false);

    const std::vector<std::optional<PoolChange>>& pools() const { return _pools; }
    // The first validation message of the changes, or none.
    const std::optional<QString>& validationError() const { return _validationError; }

    // The three pools to send for the miner at iteration index. Throws what
    // an insertion throws.
    std::vector<std::optional<MinerPool>> poolsFor(const std::shared_ptr<Miner>& miner, int index) const;

    QCoro::Task<MinerRestartPair> iterate(int index, std::shared_ptr<Miner> miner) override;

private:
    std::vector<std::optional<PoolChange>> _pools;
    std::optional<QString> _validationError;
};
