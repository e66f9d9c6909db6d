#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "toolkit_services/models/network_range/network_range.h"

// A range of the list. Ranges are immutable: a change replaces the element.
// The pointer is the range's identity (deleteNetwork removes that object).
using NetworkRangePtr = std::shared_ptr<const NetworkRange>;
// Negative, zero or positive as a sorts before, with or after b. A plain
// function: it is handed to the background sort.
using NetworkRangeComparator = int (*)(const NetworkRange& a, const NetworkRange& b);

// The operator's scan ranges, in table order, and the comparator of the order.
struct NetworkRangesCubitState {
    std::vector<NetworkRangePtr> ranges;
    NetworkRangeComparator comparator = &ipRangeAscComparator;

    // The ranges table's ascending comparator: NetworkRange::compareTo.
    static int ipRangeAscComparator(const NetworkRange& a, const NetworkRange& b) { return a.compareTo(b); }

    // The ranges as values, in list order (for the miners service).
    std::vector<NetworkRange> rangeValues() const {
        std::vector<NetworkRange> values;
        values.reserve(ranges.size());
        for (const auto& range : ranges) values.push_back(*range);
        return values;
    }

    NetworkRangesCubitState copyWith(std::optional<std::vector<NetworkRangePtr>> ranges,
                                     std::optional<NetworkRangeComparator> comparator = std::nullopt) const {
        NetworkRangesCubitState copy = *this;
        if (ranges) copy.ranges = std::move(*ranges);
        if (comparator) copy.comparator = *comparator ? *comparator : &ipRangeAscComparator;
        return copy;
    }
};
