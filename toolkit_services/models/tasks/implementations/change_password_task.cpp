/*
 * Changes each miner's password from the given current one to the new one, one miner per
 * iteration; the task is always built not quiet.
 */
#include "toolkit_services/models/tasks/implementations/change_password_task.h"

#include "toolkit_services/models/miners/base/miner.h"

ChangePasswordTask::ChangePasswordTask(MinersMap miners, QString currentPassword, QString newPassword)
    : VoidResultMinersTask(std::move(miners), false, QStringLiteral("Change password")),
      _currentPassword(std::move(currentPassword)),
      _newPassword(std::move(newPassword)) {}

QCoro::Task<std::shared_ptr<Miner>> ChangePasswordTask::iterate(int, std::shared_ptr<Miner> miner) {
    co_await miner->changePassword(_currentPassword, _newPassword);
    // Reached only when the change did not throw, so a chained step sees just the miners whose
    // password changed.
    co_return miner;
}
