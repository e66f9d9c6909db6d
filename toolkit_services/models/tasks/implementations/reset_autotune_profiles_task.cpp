/*
 * Resets each miner's autotune profiles in one iteration per miner. The iteration yields no value,
 * so a throw from the reset is that miner's failure.
 */
#include "toolkit_services/models/tasks/implementations/reset_autotune_profiles_task.h"

#include "toolkit_services/models/miners/base/miner.h"

ResetAutotuneProfilesTask::ResetAutotuneProfilesTask(MinersMap miners, bool quiet)
    : VoidResultMinersTask(std::move(miners), quiet, QStringLiteral("Reset Autotune profiles")) {}

QCoro::Task<void> ResetAutotuneProfilesTask::iterate(int, std::shared_ptr<Miner> miner) {
    co_await miner->resetAutotuneProfiles();
}
