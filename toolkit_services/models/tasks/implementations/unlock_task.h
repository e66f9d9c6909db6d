#pragma once

#include <QString>

#include <memory>
#include <optional>

#include "toolkit_services/models/common/unlock_method.h"
#include "toolkit_services/models/settings/unlock_settings.h"
#include "toolkit_services/models/tasks/base/miners_task/void_result_miners_task.h"

// "Unlock": unlocks each miner with the method chosen for it. Precedence: the
// given password, then the given API key, then the method of the miner's
// range for its type, then the application's method for its type.
class UnlockTask : public VoidResultMinersTask<> {
public:
    UnlockTask(MinersMap miners, std::optional<QString> password, std::optional<QString> apiKey,
               std::optional<UnlockSettings> unlockSettings, bool quiet = false);

    const std::optional<QString>& password() const { return _password; }
    const std::optional<QString>& apiKey() const { return _apiKey; }
    const std::optional<UnlockSettings>& unlockSettings() const { return _unlockSettings; }

    // The method for the miner, or none.
    std::optional<UnlockMethod> chooseUnlockMethod(const Miner& miner) const;

    // Fails with "Could not find unlock method for miner" when there is none.
    QCoro::Task<void> iterate(int index, std::shared_ptr<Miner> miner) override;

private:
    std::optional<QString> _password;
    std::optional<QString> _apiKey;
    std::optional<UnlockSettings> _unlockSettings;
};
