#pragma once

#include <QHash>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

#include "toolkit_services/models/common/unlock_method.h"
#include "toolkit_services/models/settings/unlock_settings.h"
#include "toolkit_services/models/tasks/base/miners_task/void_result_miners_task.h"

// "Unlock": unlocks each miner with the methods chosen for it (unlockMethods).
class UnlockTask : public VoidResultMinersTask<> {
public:
    // The passwords miners took in a password change, by miner address.
    using TakenPasswords = QHash<QString, QString>;

    // Where the given password or key comes from.
    enum class Given {
        // Typed for this unlock (the unlock dialog, a password change, a new key).
        typed,
        // Typed for an earlier unlock: a discovery's unlock, the one after a key removal.
        remembered,
    };

    UnlockTask(MinersMap miners, std::optional<QString> password, std::optional<QString> apiKey,
               std::optional<UnlockSettings> unlockSettings, bool quiet = false, Given given = Given::typed,
               TakenPasswords takenPasswords = {});

    const std::optional<QString>& password() const { return _password; }
    const std::optional<QString>& apiKey() const { return _apiKey; }
    const std::optional<UnlockSettings>& unlockSettings() const { return _unlockSettings; }
    Given given() const { return _given; }

    // The methods an iteration tries for the miner, in order, each once. A
    // typed password (else a typed key) alone; otherwise the password the
    // miner took in a password change, the remembered password (else key),
    // then the method of the miner's range for its type, else the
    // application's.
    std::vector<UnlockMethod> unlockMethods(const Miner& miner) const;

    // Tries the methods in order until one unlocks the miner. Only a refusal
    // of the credentials (UnlockRefusedException) moves on to the next: a
    // device that did not answer is not asked again. Fails with "Could not
    // find unlock method for miner" when there is no method, else with the
    // failure of the last method tried.
    QCoro::Task<void> iterate(int index, std::shared_ptr<Miner> miner) override;

private:
    std::optional<UnlockMethod> givenMethod() const;
    std::optional<UnlockMethod> takenPasswordMethod(const Miner& miner) const;
    std::optional<UnlockMethod> configuredMethod(const Miner& miner) const;

    std::optional<QString> _password;
    std::optional<QString> _apiKey;
    std::optional<UnlockSettings> _unlockSettings;
    Given _given;
    TakenPasswords _takenPasswords;
};
