#pragma once

#include <QString>

#include <memory>

#include "toolkit_services/models/tasks/base/miners_task/void_result_miners_task.h"

// "Remove api key": deletes the key from each miner. An iteration answers its
// miner, so that a chained step runs only where the key was removed.
class RemoveApiKeyTask : public VoidResultMinersTask<std::shared_ptr<Miner>> {
public:
    RemoveApiKeyTask(MinersMap miners, QString key);

    QCoro::Task<std::shared_ptr<Miner>> iterate(int index, std::shared_ptr<Miner> miner) override;

private:
    QString _key;
};
