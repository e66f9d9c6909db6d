#include "toolkit_services/services/miner_discoverer/miner_discoverer.h"

#include "toolkit_services/models/miners/base/miner.h"

QCoro::Task<std::shared_ptr<Miner>> MinerDiscoverer::discoverMiner(std::shared_ptr<Miner> existing, QString ip,
                                                                   NetworkRange range) {
    // The probe is not built yet: nothing answers.
    Q_UNUSED(ip);
    Q_UNUSED(range);
    co_return existing;
}
