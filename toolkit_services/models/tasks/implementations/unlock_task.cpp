/*
 * Unlocks each miner by trying candidate credentials in turn. unlockMethods builds the list from a
 * password the miner took earlier, the given password or key, and the unlock settings of the
 * miner's network range or else the task's own. Repeated methods are dropped. iterate walks that
 * list, stops at the first success, and moves on only after a credential refusal.
 */
#include "toolkit_services/models/tasks/implementations/unlock_task.h"

#include <algorithm>
#include <exception>

#include "toolkit_services/exceptions/app_exception.h"
#include "toolkit_services/exceptions/unlock_refused_exception.h"
#include "toolkit_services/models/miners/base/miner.h"

namespace {

// Returns no method when there are no settings or when the type has no entry.
std::optional<UnlockMethod> unlockMethodOfType(const std::optional<UnlockSettings>& settings, MinerTypeEnum type) {
    if (!settings) return std::nullopt;
    const auto entry = settings->minersUnlock.find(type);
    if (entry == settings->minersUnlock.end()) return std::nullopt;
    return entry->second;
}

}  // namespace

UnlockTask::UnlockTask(MinersMap miners, std::optional<QString> password, std::optional<QString> apiKey,
                       std::optional<UnlockSettings> unlockSettings, bool quiet, Given given,
                       TakenPasswords takenPasswords)
    : VoidResultMinersTask(std::move(miners), quiet, QStringLiteral("Unlock")),
      _password(std::move(password)),
      _apiKey(std::move(apiKey)),
      _unlockSettings(std::move(unlockSettings)),
      _given(given),
      _takenPasswords(std::move(takenPasswords)) {}

std::optional<UnlockMethod> UnlockTask::givenMethod() const {
    // When both are given, the password wins over the key.
    if (_password) return UnlockMethod::passwordMethod(*_password);
    if (_apiKey) return UnlockMethod{UnlockTypeEnum::apiKey, *_apiKey, std::nullopt};
    return std::nullopt;
}

std::optional<UnlockMethod> UnlockTask::takenPasswordMethod(const Miner& miner) const {
    const auto taken = _takenPasswords.constFind(miner.ip());
    if (taken == _takenPasswords.cend()) return std::nullopt;
    return UnlockMethod::passwordMethod(*taken);
}

std::optional<UnlockMethod> UnlockTask::configuredMethod(const Miner& miner) const {
    if (auto method = unlockMethodOfType(miner.networkRange().unlock(), miner.type())) return method;
    return unlockMethodOfType(_unlockSettings, miner.type());
}

std::vector<UnlockMethod> UnlockTask::unlockMethods(const Miner& miner) const {
    // If the value is typed but neither a password nor a key was given, this falls through to the
    // full list.
    if (_given == Given::typed) {
        if (auto typed = givenMethod()) return {*typed};
    }
    std::vector<UnlockMethod> methods;
    // Example: a remembered password p, a taken password t and a configured method equal to p give
    // [t, p].
    for (auto method : {takenPasswordMethod(miner), givenMethod(), configuredMethod(miner)}) {
        if (method && std::find(methods.begin(), methods.end(), *method) == methods.end()) methods.push_back(*method);
    }
    return methods;
}

QCoro::Task<void> UnlockTask::iterate(int, std::shared_ptr<Miner> miner) {
    const std::vector<UnlockMethod> methods = unlockMethods(*miner);
    // A miner with no method at all fails at once, without contacting the device.
    if (methods.empty()) throw AppException(QStringLiteral("Could not find unlock method for miner"));
    std::exception_ptr refusal;
    for (const UnlockMethod& method : methods) {
        try {
            co_await miner->unlock(method);
            co_return;
        } catch (const UnlockRefusedException&) {
            refusal = std::current_exception();
        }
    }
    // Reached only when every method was refused, so refusal holds the last refusal.
    std::rethrow_exception(refusal);
}
