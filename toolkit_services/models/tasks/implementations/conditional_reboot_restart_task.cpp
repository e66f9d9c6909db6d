/*
 * Acts on the answer of the step before it. Given a miner and its restart answer, it reboots,
 * restarts or does nothing, then passes the pair on unchanged.
 */
#include "toolkit_services/models/tasks/implementations/conditional_reboot_restart_task.h"

#include "toolkit_services/exceptions/app_exception.h"
#include "toolkit_services/models/miners/base/miner.h"

ConditionalRebootRestartTask::ConditionalRebootRestartTask(int iterationsCount, bool quiet)
    : TypedTask(iterationsCount, quiet, QStringLiteral("Reboot or restart if required")) {}

MinerRestartPair ConditionalRebootRestartTask::getIterationParam(int) {
    // Any iteration that asks this task for its own parameter fails here.
    throw AppException(
        QStringLiteral("This task is should used to be chained and could not be used as standalone task."));
}

QCoro::Task<MinerRestartPair> ConditionalRebootRestartTask::iterate(int, MinerRestartPair pair) {
    // A reboot comes first: when both are required, only the reboot is done.
    if (pair.second.rebootRequired()) {
        co_await pair.first->reboot();
    } else if (pair.second.restartRequired()) {
        co_await pair.first->restart();
    }
    co_return pair;
}
