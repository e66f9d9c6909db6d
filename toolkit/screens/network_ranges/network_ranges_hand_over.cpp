/*
 * Compares range lists through sorted JSON keys that leave out the description, so reordering or a
 * description edit counts as no change. It remembers the keys of the last list taken by the sink
 * and of the last list offered, and does not offer again a list whose keys match either one.
 */
#include "toolkit/screens/network_ranges/network_ranges_hand_over.h"

#include <algorithm>
#include <string>

namespace {

std::vector<std::string> discoveryKeys(const std::vector<NetworkRange>& ranges) {
    std::vector<std::string> keys;
    keys.reserve(ranges.size());
    for (const auto& range : ranges) {
        nlohmann::ordered_json key = range.toJson();
        key.erase("description");
        keys.push_back(key.dump());
    }
    std::sort(keys.begin(), keys.end());
    return keys;
}

}  // namespace

NetworkRangesHandOver::NetworkRangesHandOver(Sink sink) : _sink(std::move(sink)) {}

bool NetworkRangesHandOver::sameContent(const std::vector<NetworkRange>& a, const std::vector<NetworkRange>& b) {
    // The sizes are compared first, so no keys are built for lists of different length.
    return a.size() == b.size() && discoveryKeys(a) == discoveryKeys(b);
}

void NetworkRangesHandOver::handOver(const std::vector<NetworkRange>& ranges) {
    deliver(ranges, discoveryKeys(ranges));
}

bool NetworkRangesHandOver::onRanges(const std::vector<NetworkRange>& ranges) {
    std::vector<std::string> keys = discoveryKeys(ranges);
    if (keys == _handedOverKeys) {
        // The same ranges, re-sorted: still the ones in use.
        _offeredKeys = std::move(keys);
        _inUse.add(ranges);
        return false;
    }
    // Refused as it is, and unchanged since.
    if (keys == _offeredKeys) return false;
    deliver(ranges, std::move(keys));
    return true;
}

bool NetworkRangesHandOver::isInUse(const std::vector<NetworkRange>& ranges) const {
    return discoveryKeys(ranges) == _handedOverKeys;
}

void NetworkRangesHandOver::deliver(const std::vector<NetworkRange>& ranges, std::vector<std::string> keys) {
    // The offered keys are recorded before the sink runs, so onRanges does not offer a refused
    // list again. Only an accepted list changes the handed-over keys and inUse; with no sink,
    // every list counts as taken.
    _offeredKeys = keys;
    if (_sink && !_sink(ranges)) return;
    _handedOverKeys = std::move(keys);
    _inUse.add(ranges);
}
