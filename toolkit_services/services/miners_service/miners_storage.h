#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <vector>

#include "toolkit_services/models/tasks/base/miners_task/miners_task_base.h"

class Miner;

// The known miners: IP text to miner, in insertion order. It owns them: a
// miner that leaves the map (cleared, replaced by another object, removed)
// is disposed. Main thread only.
class MinersStorage {
public:
    MinersStorage() = default;
    MinersStorage(const MinersStorage&) = delete;
    MinersStorage& operator=(const MinersStorage&) = delete;

    const MinersMap& miners() const { return _miners; }
    bool empty() const { return _miners.empty(); }
    std::size_t size() const { return _miners.size(); }
    // The miner stored under the IP, or null.
    std::shared_ptr<Miner> find(const QString& ip) const;

    // For each found miner in order: another object stored under its IP is
    // disposed; the found miner is (re)inserted at the end of the order. The
    // very object already stored stays and is not disposed. Linear in the
    // size of the map plus the number found.
    void addMiners(const std::vector<std::shared_ptr<Miner>>& found);

    // Removes every miner (disposing each).
    void clear();

    // Removes the miners the predicate selects (disposing each) and gives them.
    std::vector<std::shared_ptr<Miner>> removeIf(const std::function<bool(const Miner&)>& predicate);

private:
    MinersMap _miners;
};
