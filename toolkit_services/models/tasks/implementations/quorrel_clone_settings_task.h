#pragma once

#include <memory>
#include <optional>

#include <nlohmann/json.hpp>

#include "toolkit_services/models/tasks/base/miners_task/void_result_miners_task.h"
#include "toolkit_services/models/tasks/implementations/miner_restart_pair.h"

// "Clone settings": writes the settings map to each QuorrelOS miner, skipping
// (TaskSkipException) a miner that already holds it.
class QuorrelCloneSettingsTask : public VoidResultMinersTask<MinerRestartPair> {
public:
    QuorrelCloneSettingsTask(MinersMap miners, nlohmann::ordered_json settings, bool quiet = false);

    const nlohmann::ordered_json& settings() const { return _settings; }

    // Whether every key of the clone map holds in the miner's settings: a map
    // value recursively, any other value by deep equality (objects in any key
    // order, lists element by element). Absent settings never hold.
    static bool isAlreadyConfigured(const nlohmann::ordered_json& clone,
                                    const std::optional<nlohmann::ordered_json>& minerSettings);

    QCoro::Task<MinerRestartPair> iterate(int index, std::shared_ptr<Miner> miner) override;

private:
    nlohmann::ordered_json _settings;
};
