#pragma once

#include <QString>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "toolkit_services/models/network_range/network_range.h"
#include "toolkit_services/util/stream_subject.h"

// Hands the window's ranges list to the miners service only when what
// discovery uses changed: the ranges' texts, selection or own unlock and
// timeout settings, in any order. A list that was only re-sorted (or whose
// descriptions alone changed) is not handed over again, so sorting the ranges
// table never restarts discovery nor empties the miners table. An explicit
// hand-over ("Select ips", the stored list at start) goes whatever it holds.
//
// A list the receiver refuses (too many addresses, a range that cannot be
// expanded; the receiver tells the operator) does not count as handed over,
// and a published list of the same content is not offered again: the
// receiver would only refuse it again, aloud ("Select ips" hands its list
// over itself and then publishes it; a re-sort publishes it too). A change
// of the list, or an explicit hand-over, offers it again. Main thread only.
class NetworkRangesHandOver {
public:
    // Receives a list to discover; false: it refused the list.
    using Sink = std::function<bool(std::vector<NetworkRange> ranges)>;

    explicit NetworkRangesHandOver(Sink sink);

    // Hands the list over whatever it holds.
    void handOver(const std::vector<NetworkRange>& ranges);
    // Hands the list over when its content differs from the last list
    // handed over; returns whether it did.
    bool onRanges(const std::vector<NetworkRange>& ranges);
    // Whether the list holds what the last list taken held (false for a list
    // that was refused).
    bool isInUse(const std::vector<NetworkRange>& ranges) const;

    // The ranges discovery uses: the last list taken, in the order of the
    // latest list of the same content. Empty until a list is taken.
    StreamSubject<std::vector<NetworkRange>>& inUse() { return _inUse; }

    // Whether two lists hold the same ranges for discovery, in any order.
    static bool sameContent(const std::vector<NetworkRange>& a, const std::vector<NetworkRange>& b);

private:
    void deliver(const std::vector<NetworkRange>& ranges, std::vector<std::string> keys);

    Sink _sink;
    // The discovery keys of the last list handed over, sorted.
    std::vector<std::string> _handedOverKeys;
    // Those of the last list offered or published, taken or refused.
    std::optional<std::vector<std::string>> _offeredKeys;
    StreamSubject<std::vector<NetworkRange>> _inUse{{}};
};
