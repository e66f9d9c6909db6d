#pragma once

#include <cstdint>
#include <vector>

#include "toolkit_services/models/miners/base/base_miner_comparators_mixin.h"

class MinersSnapshot;

// The order of a miners list by one of the miners table's comparators (the
// address, lock-state and field comparators of BaseMinerComparatorsMixin),
// worked out from a sort key taken once per copy, so that no comparison
// copies a reading. Miners the comparator ranks equal are ordered by address
// (ipCode, then port, then text), descending for the two address-descending
// comparators, so that a miner keeps its place among its equals from one list
// to the next. Any other comparator is called on the copies themselves.
class MinersOrder {
public:
    // The positions of the snapshot's copies in the comparator's order. Any
    // thread. Throws what a comparator that is not the table's throws.
    static std::vector<std::uint32_t> sorted(const MinersSnapshot& copies, MinerComparator comparator);

    // Whether the comparator is one of the table's (ordered by sort keys).
    static bool hasSortKeys(MinerComparator comparator);
};
