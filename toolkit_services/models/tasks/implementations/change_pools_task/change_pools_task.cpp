/*
 * Sends each miner the pools built from the task's own validated copies of the slot changes. The
 * constructor copies and validates every change once and keeps only the first error. While that
 * error stands, iterate refuses to send anything; otherwise it builds the miner's pools with
 * poolsFor and pairs the miner with the answer, so a chained step can act on it.
 */
#include "toolkit_services/models/tasks/implementations/change_pools_task/change_pools_task.h"

#include "toolkit_services/exceptions/app_exception.h"
#include "toolkit_services/models/miners/base/miner.h"

ChangePoolsTask::ChangePoolsTask(MinersMap miners, std::vector<std::optional<PoolChange>> pools, bool quiet)
    : VoidResultMinersTask(std::move(miners), quiet, QStringLiteral("Change pools")) {
    for (const auto& change : pools) {
        if (!change) {
            // A missing change stays missing, so every later slot keeps its position.
            _pools.emplace_back(std::nullopt);
            continue;
        }
        // The packer is compiled here, whatever the caller did with its change.
        PoolChange copy = change->clone();
        auto error = copy.validate();
        // Only the first error is kept; later invalid changes are still stored.
        if (error && !_validationError) _validationError = std::move(error);
        _pools.emplace_back(std::move(copy));
    }
}

std::vector<std::optional<MinerPool>> ChangePoolsTask::poolsFor(const std::shared_ptr<Miner>& miner,
                                                                int index) const {
    std::vector<std::optional<MinerPool>> result;
    for (const auto& change : _pools) {
        // Worker names depend on the miner and its index, so each iteration builds its own list.
        result.push_back(change ? change->toBaseMinerPool(miner, index) : std::nullopt);
    }
    return result;
}

QCoro::Task<MinerRestartPair> ChangePoolsTask::iterate(int index, std::shared_ptr<Miner> miner) {
    // Checked on every iteration, so each miner fails with the same message before any pool is
    // sent.
    if (_validationError) throw AppException(*_validationError);
    auto pools = poolsFor(miner, index);
    const MinerRestartResponse response = co_await miner->changePools(std::move(pools));
    co_return MinerRestartPair(miner, response);
}
