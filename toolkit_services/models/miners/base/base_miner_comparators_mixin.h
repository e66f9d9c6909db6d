#pragma once

#include <tsl/ordered_map.h>

#include "toolkit_services/models/miners/base/comparator_type_enum.h"
#include "toolkit_services/models/miners/base/miner_field_enum.h"

class Miner;

// "a sorts before b": a strict weak order, safe for std::sort.
using MinerComparator = bool (*)(const Miner& a, const Miner& b);
// Negative, zero or positive as a sorts before, with or after b.
using MinerThreeWayComparator = int (*)(const Miner& a, const Miner& b);

// The miners table's comparators. Plain functions without state: they read only the miners'
// readings and address codes, log nothing and may run on any thread.
class BaseMinerComparatorsMixin {
public:
    using ComparatorsByType = tsl::ordered_map<ComparatorTypeEnum, MinerComparator>;

    // For each of the 26 fields, in field order, its asc and desc comparators:
    // asc(a, b) is a's description of the field compared to b, desc(a, b) is b's compared to a.
    static const tsl::ordered_map<MinerFieldEnum, ComparatorsByType>& comparators();
    static MinerComparator comparator(MinerFieldEnum field, ComparatorTypeEnum type);
    static MinerThreeWayComparator threeWayComparator(MinerFieldEnum field, ComparatorTypeEnum type);

    // By ipCode.
    static bool ipAscComparator(const Miner& a, const Miner& b);
    static bool ipDescComparator(const Miner& a, const Miner& b);
    // Locked miners first, ties by address ascending.
    static bool lockStateAscComparator(const Miner& a, const Miner& b);
    // Unlocked miners first, ties by address descending.
    static bool lockStateDescComparator(const Miner& a, const Miner& b);

    // The address order with the port: by ipCode, then by port number (an
    // address without one first), then by address text. Total on the miners
    // of one map (their texts differ); sorts use it to order ties.
    static int compareAddressAsc(const Miner& a, const Miner& b);

    static int compareIpAsc(const Miner& a, const Miner& b);
    static int compareIpDesc(const Miner& a, const Miner& b);
    static int compareLockStateAsc(const Miner& a, const Miner& b);
    static int compareLockStateDesc(const Miner& a, const Miner& b);
};
