/*
 * Deletes one API key from each miner. The constructor passes quiet as false, so this task is
 * never quiet.
 */
#include "toolkit_services/models/tasks/implementations/remove_api_key_task.h"

#include "toolkit_services/models/miners/base/miner.h"

RemoveApiKeyTask::RemoveApiKeyTask(MinersMap miners, QString key)
    : VoidResultMinersTask(std::move(miners), false, QStringLiteral("Remove api key")), _key(std::move(key)) {}

QCoro::Task<std::shared_ptr<Miner>> RemoveApiKeyTask::iterate(int, std::shared_ptr<Miner> miner) {
    // A throw from deleteApiKey ends the iteration before the miner is returned.
    co_await miner->deleteApiKey(_key);
    co_return miner;
}
