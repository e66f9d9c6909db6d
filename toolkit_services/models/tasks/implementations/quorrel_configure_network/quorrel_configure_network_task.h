#pragma once

#include <QString>

#include <memory>

#include <tsl/ordered_map.h>

#include "toolkit_services/models/tasks/base/miners_task/void_result_miners_task.h"
#include "toolkit_services/models/tasks/implementations/miner_restart_pair.h"
#include "toolkit_services/models/tasks/implementations/quorrel_configure_network/miner_network_config_change.h"

// "Configure network": writes each QuorrelOS miner's new network settings,
// built over the network settings it last read.
class QuorrelConfigureNetworkTask : public VoidResultMinersTask<MinerRestartPair> {
public:
    using Changes = tsl::ordered_map<QString, MinerNetworkConfigChange>;

    // changes: by the miner's present address.
    QuorrelConfigureNetworkTask(MinersMap miners, Changes changes, bool quiet = false);

    const Changes& changes() const { return _changes; }

    QCoro::Task<MinerRestartPair> iterate(int index, std::shared_ptr<Miner> miner) override;

private:
    Changes _changes;
};
