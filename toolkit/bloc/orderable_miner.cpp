#include "toolkit/bloc/orderable_miner.h"

OrderableMiner::Snapshot OrderableMiner::snapshotOf(const Miner& m) {
    return Snapshot{m.ip(),
                    m.networkRange(),
                    m.type(),
                    Readings{m.unlocked(), m.model(), m.host(), m.uptime(), m.hashrate(), m.hashrateMeasure(),
                             m.platform(), m.installType(), m.firmware(), m.power(), m.chipTemp(), m.boardTemp(),
                             m.fanSpeed(), m.pools(), m.chainState(), m.minerStatus(), m.minerPreset(),
                             m.hotelFee(), m.topPreset()}};
}

OrderableMiner::OrderableMiner(Snapshot snapshot)
    : Miner(std::move(snapshot.ip), std::move(snapshot.networkRange), snapshot.type),
      _readings(std::move(snapshot.readings)) {}

std::unique_ptr<OrderableMiner> OrderableMiner::copyOf(const Miner& miner) {
    return std::make_unique<OrderableMiner>(snapshotOf(miner));
}
