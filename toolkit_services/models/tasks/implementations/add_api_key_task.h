#pragma once

#include <QString>

#include <memory>

#include "toolkit_services/models/tasks/base/miners_task/void_result_miners_task.h"

// "Add api key": adds the key to each miner. An iteration answers its miner,
// so that a chained step runs only where the key was added.
class AddApiKeyTask : public VoidResultMinersTask<std::shared_ptr<Miner>> {
public:
    AddApiKeyTask(MinersMap miners, QString key, QString description);

    QCoro::Task<std::shared_ptr<Miner>> iterate(int index, std::shared_ptr<Miner> miner) override;

private:
    QString _key;
    QString _description;
};
