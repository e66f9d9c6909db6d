#include "toolkit_services/models/tasks/implementations/unlock_task.h"

#include "toolkit_services/exceptions/app_exception.h"
#include "toolkit_services/models/miners/base/miner.h"

namespace {

std::optional<UnlockMethod> methodFor(const std::optional<UnlockSettings>& settings, MinerTypeEnum type) {
    if (!settings) return std::nullopt;
    const auto entry = settings->minersUnlock.find(type);
    if (entry == settings->minersUnlock.end()) return std::nullopt;
    return entry->second;
}

}  // namespace

UnlockTask::UnlockTask(MinersMap miners, std::optional<QString> password, std::optional<QString> apiKey,
                       std::optional<UnlockSettings> unlockSettings, bool quiet)
    : VoidResultMinersTask(std::move(miners), quiet, QStringLiteral("Unlock")),
      _password(std::move(password)),
      _apiKey(std::move(apiKey)),
      _unlockSettings(std::move(unlockSettings)) {}

std::optional<UnlockMethod> UnlockTask::chooseUnlockMethod(const Miner& miner) const {
    if (_password) return UnlockMethod::passwordMethod(*_password);
    if (_apiKey) return UnlockMethod{UnlockTypeEnum::apiKey, *_apiKey, std::nullopt};
    if (auto method = methodFor(miner.networkRange().unlock(), miner.type())) return method;
    return methodFor(_unlockSettings, miner.type());
}

QCoro::Task<void> UnlockTask::iterate(int, std::shared_ptr<Miner> miner) {
    const auto method = chooseUnlockMethod(*miner);
    if (!method) throw AppException(QStringLiteral("Could not find unlock method for miner"));
    co_await miner->unlock(*method);
}
