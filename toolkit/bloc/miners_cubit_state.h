#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "toolkit_services/models/miners/base/base_miner_comparators_mixin.h"
#include "toolkit_services/models/miners/base/miner.h"

// The miners list of the window: the live miners (owned with the miners
// service) in table order and the comparator they are sorted by.
struct MinersCubitState {
    std::vector<std::shared_ptr<Miner>> miners;
    // A plain function: it is handed to the background sort.
    MinerComparator comparator = &BaseMinerComparatorsMixin::ipAscComparator;
    // What the holder's column measure gave for this list (the width of each
    // table column over all the miners); empty without a measure. A list
    // whose sort failed keeps the widths of the list before.
    std::vector<int> columnWidths;

    MinersCubitState copyWith(std::optional<std::vector<std::shared_ptr<Miner>>> miners,
                              std::optional<MinerComparator> comparator = std::nullopt) const {
        MinersCubitState copy = *this;
        if (miners) copy.miners = std::move(*miners);
        if (comparator) copy.comparator = *comparator;
        return copy;
    }
};
