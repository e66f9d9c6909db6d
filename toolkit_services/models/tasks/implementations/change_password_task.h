#pragma once

#include <QString>

#include <memory>

#include "toolkit_services/models/tasks/base/miners_task/void_result_miners_task.h"

// "Change password": changes each miner's password. An iteration answers its
// miner, so that a chained step runs only where the password was changed.
class ChangePasswordTask : public VoidResultMinersTask<std::shared_ptr<Miner>> {
public:
    ChangePasswordTask(MinersMap miners, QString currentPassword, QString newPassword);

    QCoro::Task<std::shared_ptr<Miner>> iterate(int index, std::shared_ptr<Miner> miner) override;

private:
    QString _currentPassword;
    QString _newPassword;
};
