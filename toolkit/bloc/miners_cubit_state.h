#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "toolkit/bloc/miners_snapshot.h"
#include "toolkit_services/models/miners/base/base_miner_comparators_mixin.h"
#include "toolkit_services/models/miners/base/miner.h"

// The miners list of the window: the live miners (owned with the miners
// service) in table order and the comparator they are sorted by.
struct MinersCubitState {
    std::vector<std::shared_ptr<Miner>> miners;
    // A plain function: it is handed to the background sort.
    MinerComparator comparator = &BaseMinerComparatorsMixin::ipAscComparator;
    // The plain copies the list was sorted by, one per miner, in the order
    // the list was handed over (not the table's); shared by every state of
    // that list (a header click sorts them again). None for an empty list.
    std::shared_ptr<const MinersSnapshot> copies;
    // For each miner of `miners` (same positions), the fields whose readings
    // changed since the list published before, as bits by MinerFieldEnum
    // index (every bit for a miner that list lacked). None: not known.
    std::optional<std::vector<std::uint32_t>> changedFields;

    MinersCubitState copyWith(std::optional<std::vector<std::shared_ptr<Miner>>> miners,
                              std::optional<MinerComparator> comparator = std::nullopt) const {
        MinersCubitState copy = *this;
        if (miners) copy.miners = std::move(*miners);
        if (comparator) copy.comparator = *comparator;
        return copy;
    }
};
