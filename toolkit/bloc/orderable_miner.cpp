/*
 * Builds a standalone OrderableMiner from a live Miner by copying its identity and sharing its
 * readings record. It also compares two copies into a bitmask of changed table fields, indexed by
 * MinerFieldEnum; MinersSnapshot::fieldsChangedSince reports this mask for each copy.
 */
#include "toolkit/bloc/orderable_miner.h"

#include "toolkit_services/models/miners/base/miner_field_enum.h"

namespace {

// For example, a field at index 3 gives 0x8. The shift fits only while every MinerFieldEnum index
// is below 32.
constexpr std::uint32_t bit(MinerFieldEnum field) { return 1u << static_cast<int>(field); }

// The i-th pool of a list, when there is one.
const MinerPool* poolAt(const std::optional<std::vector<MinerPool>>& pools, std::size_t index) {
    // Returns null when there are no pools or fewer than index + 1; for example, two pools and
    // index 2 give null.
    return pools && pools->size() > index ? &(*pools)[index] : nullptr;
}

bool samePoolText(const MinerPool* a, const MinerPool* b, QString MinerPool::*text) {
    // Two missing pools count as equal, while one missing and one present count as a difference.
    if (a == nullptr || b == nullptr) return a == b;
    return a->*text == b->*text;
}

}  // namespace

OrderableMiner::OrderableMiner(const Miner& m)
    : Miner(m.ip(), m.ipCode(), m.networkRange(), m.type()), _readings(m.readingsRecord()) {
    // failedUpdates is set after construction because the base constructor does not take it.
    failedUpdates = m.failedUpdates;
}

std::unique_ptr<OrderableMiner> OrderableMiner::copyOf(const Miner& miner) {
    return std::make_unique<OrderableMiner>(miner);
}

std::uint32_t OrderableMiner::fieldsDifferingFrom(const OrderableMiner& other) const {
    std::uint32_t fields = 0;
    // The ip is compared first because it lies outside the readings record.
    if (ip() != other.ip()) fields |= bit(MinerFieldEnum::ip);
    // Different records are compared field by field, even when their contents turn out to be
    // equal.
    if (_readings == other._readings) return fields;  // one record: nothing changed
    const Readings& a = *_readings;
    const Readings& b = *other._readings;
    if (a.unlocked != b.unlocked) fields |= bit(MinerFieldEnum::lockState);
    if (a.model != b.model) fields |= bit(MinerFieldEnum::model);
    if (a.uptime != b.uptime) fields |= bit(MinerFieldEnum::uptime);
    // Hashrate and its measure share one bit because they form a single column.
    if (a.hashrate != b.hashrate || a.hashrateMeasure != b.hashrateMeasure) fields |= bit(MinerFieldEnum::hashrate);
    if (a.minerPreset != b.minerPreset) fields |= bit(MinerFieldEnum::minerPreset);
    if (a.topPreset != b.topPreset) fields |= bit(MinerFieldEnum::topPreset);
    if (a.minerStatus != b.minerStatus) fields |= bit(MinerFieldEnum::minerStatus);
    if (a.chainState != b.chainState) fields |= bit(MinerFieldEnum::chainState);
    if (a.platform != b.platform) fields |= bit(MinerFieldEnum::platform);
    if (a.installType != b.installType) fields |= bit(MinerFieldEnum::installType);
    if (a.firmware != b.firmware) fields |= bit(MinerFieldEnum::firmware);
    if (a.power != b.power) fields |= bit(MinerFieldEnum::power);
    if (a.chipTemp != b.chipTemp) fields |= bit(MinerFieldEnum::chipTemp);
    if (a.boardTemp != b.boardTemp) fields |= bit(MinerFieldEnum::boardTemp);
    if (a.fanSpeed != b.fanSpeed) fields |= bit(MinerFieldEnum::fanSpeed);
    // The pools are compared whole first; only when they differ are slots 0 to 2 checked for url
    // and user. A fourth or later pool has no field bit.
    if (a.pools != b.pools) {
        const MinerFieldEnum urls[] = {MinerFieldEnum::pool1ulr, MinerFieldEnum::pool2ulr, MinerFieldEnum::pool3ulr};
        const MinerFieldEnum workers[] = {MinerFieldEnum::pool1worker, MinerFieldEnum::pool2worker,
                                          MinerFieldEnum::pool3worker};
        for (std::size_t i = 0; i < 3; ++i) {
            const MinerPool* mine = poolAt(a.pools, i);
            const MinerPool* theirs = poolAt(b.pools, i);
            if (!samePoolText(mine, theirs, &MinerPool::url)) fields |= bit(urls[i]);
            if (!samePoolText(mine, theirs, &MinerPool::user)) fields |= bit(workers[i]);
        }
    }
    if (a.hotelFee != b.hotelFee) {
        // A default MinerHotelFee takes the place of a missing one, and a change in presence alone
        // sets all four hotel-fee bits.
        const MinerHotelFee none;
        const MinerHotelFee& mine = a.hotelFee ? *a.hotelFee : none;
        const MinerHotelFee& theirs = b.hotelFee ? *b.hotelFee : none;
        const bool presence = a.hotelFee.has_value() != b.hotelFee.has_value();
        if (presence || mine.enabled != theirs.enabled) fields |= bit(MinerFieldEnum::hotelFeeEnabled);
        if (presence || mine.url != theirs.url) fields |= bit(MinerFieldEnum::hotelFeeUrl);
        if (presence || mine.worker != theirs.worker) fields |= bit(MinerFieldEnum::hotelFeeWorker);
        if (presence || mine.percent != theirs.percent) fields |= bit(MinerFieldEnum::hotelFeePercent);
    }
    return fields;
}
