/*
 * Holds the known miners and performs their mutations. addMiners and removeIf each build a new
 * ordered map in one pass instead of erasing in place, swap it in, and only then dispose the
 * miners that left. clear does the same for every miner.
 */
#include "toolkit_services/services/miners_service/miners_storage.h"

#include <QHash>

#include "toolkit_services/models/miners/base/miner.h"

std::shared_ptr<Miner> MinersStorage::find(const QString& ip) const {
    const auto it = _miners.find(ip);
    return it == _miners.end() ? nullptr : it->second;
}

void MinersStorage::addMiners(const std::vector<std::shared_ptr<Miner>>& found) {
    if (found.empty()) return;
    // Built as one pass instead of an erase per miner (the map's erase moves
    // every later entry).
    MinersMap moved;  // the found miners, in their final order
    moved.reserve(found.size());
    QHash<QString, bool> leaving;  // stored IPs that move to the end
    std::vector<std::shared_ptr<Miner>> disposed;
    for (const auto& miner : found) {
        if (!miner) continue;
        const QString& ip = miner->ip();
        if (const auto again = moved.find(ip); again != moved.end()) {
            // Example: with A0 stored at ip1 and found [A1@ip1, B@ip2, A2@ip1], A0 is disposed and
            // marked as leaving. A1 is later replaced by A2 and disposed, and ip1 ends up after
            // all kept entries, holding A2.
            if (again->second != miner) disposed.push_back(again->second);
            moved.erase(again);  // rare: the same address found twice
        } else if (const auto stored = _miners.find(ip); stored != _miners.end() && !leaving.contains(ip)) {
            if (stored->second != miner) disposed.push_back(stored->second);
            leaving.insert(ip, true);
        }
        moved.insert({ip, miner});
    }
    MinersMap next;
    next.reserve(_miners.size() + moved.size());
    for (const auto& [ip, miner] : _miners) {
        if (!leaving.contains(ip)) next.insert({ip, miner});
    }
    for (const auto& [ip, miner] : moved) next.insert({ip, miner});
    _miners = std::move(next);
    // Disposal runs only after _miners holds the new map.
    for (const auto& miner : disposed) miner->dispose();
}

void MinersStorage::clear() {
    MinersMap old = std::move(_miners);
    _miners = MinersMap();
    for (const auto& [ip, miner] : old) miner->dispose();
}

std::vector<std::shared_ptr<Miner>> MinersStorage::removeIf(const std::function<bool(const Miner&)>& predicate) {
    std::vector<std::shared_ptr<Miner>> removed;
    MinersMap kept;
    kept.reserve(_miners.size());
    for (const auto& [ip, miner] : _miners) {
        if (predicate(*miner)) {
            removed.push_back(miner);
        } else {
            kept.insert({ip, miner});
        }
    }
    // When nothing matches, the map is left as it is and nothing is swapped in.
    if (removed.empty()) return removed;
    _miners = std::move(kept);
    for (const auto& miner : removed) miner->dispose();
    return removed;
}
