/*
 * Adds one api key with its description to each miner of the task, one miner per iteration; the
 * task is always built not quiet.
 */
#include "toolkit_services/models/tasks/implementations/add_api_key_task.h"

#include "toolkit_services/models/miners/base/miner.h"

AddApiKeyTask::AddApiKeyTask(MinersMap miners, QString key, QString description)
    : VoidResultMinersTask(std::move(miners), false, QStringLiteral("Add api key")),
      _key(std::move(key)),
      _description(std::move(description)) {}

QCoro::Task<std::shared_ptr<Miner>> AddApiKeyTask::iterate(int, std::shared_ptr<Miner> miner) {
    co_await miner->addApiKey(_key, _description);
    // Reached only when the addition did not throw, so a chained step receives just the miners
    // that got the key.
    co_return miner;
}
