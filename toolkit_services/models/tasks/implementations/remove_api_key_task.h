#pragma once

#include <QString>

#include <memory>

#include "toolkit_services/models/tasks/base/miners_task/void_result_miners_task.h"

// "Remove api key": deletes the key from each miner.
class RemoveApiKeyTask : public VoidResultMinersTask<> {
public:
    RemoveApiKeyTask(MinersMap miners, QString key);

    QCoro::Task<void> iterate(int index, std::shared_ptr<Miner> miner) override;

private:
    QString _key;
};
