#pragma once

#include <QHash>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

#include "toolkit_services/models/common/unlock_method.h"
#include "toolkit_services/models/settings/unlock_settings.h"
#include "toolkit_services/models/tasks/base/miners_task/void_result_miners_task.h"

// "Unlock": unlocks each miner with the method chosen for it. Precedence: the
// given password, then the given API key, then the password the miner took in
// a password change, then the method of the miner's range for its type, then
// the application's method for its type.
class UnlockTask : public VoidResultMinersTask<> {
public:
    // The passwords miners took in a password change, by miner address.
    using TakenPasswords = QHash<QString, QString>;

    // Which methods an iteration tries.
    enum class Attempts {
        // The chosen method only.
        chosen,
        // A re-unlock the operator did not type (discovery, the one after a
        // key removal): the password the miner took, the given password or
        // key, then the configured method, until one unlocks it.
        untilUnlocked,
    };

    UnlockTask(MinersMap miners, std::optional<QString> password, std::optional<QString> apiKey,
               std::optional<UnlockSettings> unlockSettings, bool quiet = false, Attempts attempts = Attempts::chosen,
               TakenPasswords takenPasswords = {});

    const std::optional<QString>& password() const { return _password; }
    const std::optional<QString>& apiKey() const { return _apiKey; }
    const std::optional<UnlockSettings>& unlockSettings() const { return _unlockSettings; }
    Attempts attempts() const { return _attempts; }

    // The method for the miner, or none.
    std::optional<UnlockMethod> chooseUnlockMethod(const Miner& miner) const;
    // The methods an iteration tries for the miner, in order, each once.
    std::vector<UnlockMethod> unlockMethods(const Miner& miner) const;

    // Fails with "Could not find unlock method for miner" when there is none,
    // else with the failure of the last method tried.
    QCoro::Task<void> iterate(int index, std::shared_ptr<Miner> miner) override;

private:
    std::optional<UnlockMethod> givenMethod() const;
    std::optional<UnlockMethod> takenPasswordMethod(const Miner& miner) const;
    std::optional<UnlockMethod> configuredMethod(const Miner& miner) const;

    std::optional<QString> _password;
    std::optional<QString> _apiKey;
    std::optional<UnlockSettings> _unlockSettings;
    Attempts _attempts;
    TakenPasswords _takenPasswords;
};
