#pragma once

#include <tsl/ordered_map.h>

#include <functional>
#include <vector>

#include "toolkit/bloc/network_ranges_cubit_state.h"
#include "toolkit/view/component/orderable_table/orderable_table_model.h"

// The Usage ticks the operator changed during one visit of the ranges page,
// keyed by the range's identity (two ranges with the same text tick apart).
using RangeSelectionStates = tsl::ordered_map<NetworkRangePtr, bool>;
using NetworkRangesTableModel = OrderableTableModel<NetworkRangePtr, NetworkRangeComparator>;

// The four columns of the ranges table: "Usage state" (a box: the tick of
// this visit, else the stored flag), "IP range", "Edit button" (an edit icon,
// "Edit range") and "Description". The table's extra value is the
// RangeSelectionStates.
class NetworkRangesListDescription {
public:
    using OnEdit = std::function<void(const NetworkRangePtr& range)>;
    using OnSelectionChanged = std::function<void(const NetworkRangePtr& range, bool isSelected)>;

    static std::vector<NetworkRangesTableModel::Description> networkRangesListDescriptionGetter(
        OnEdit onEdit, OnSelectionChanged onSelectionChanged);

    // Whether the Usage box of the range is ticked.
    static bool isTicked(const NetworkRangePtr& range, const RangeSelectionStates& states);

    // Ranges not in use first / in use first (the stored flag, not the ticks).
    static int usageAscComparator(const NetworkRange& a, const NetworkRange& b);
    static int usageDescComparator(const NetworkRange& a, const NetworkRange& b);
    // Ascending: the holder's NetworkRangesCubitState::ipRangeAscComparator
    // (NetworkRange::compareTo); descending: the same with the operands swapped.
    static int ipRangeDescComparator(const NetworkRange& a, const NetworkRange& b);
    // Descriptions by UTF-16 code units, case-sensitive, and reversed.
    static int descriptionAscComparator(const NetworkRange& a, const NetworkRange& b);
    static int descriptionDescComparator(const NetworkRange& a, const NetworkRange& b);
};
