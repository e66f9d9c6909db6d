/*
 * Lets a task walk a map of miners by position. The constructor makes the map's size the iteration
 * count. takeMiner hands out the miner for an iteration and records its IP. The lookups then map
 * between IPs, iterations and recorded errors.
 */
#include "toolkit_services/models/tasks/base/miners_task/miners_task_base.h"

#include <stdexcept>

#include "toolkit_services/models/miners/base/miner.h"

MinersTaskBase::MinersTaskBase(MinersMap miners, bool quiet, QString name, bool detailed,
                               std::optional<int> parallelExecutionsLimit)
    : NotifiableTaskBase(static_cast<int>(miners.size()), quiet, std::move(name), detailed,
                         parallelExecutionsLimit),
      _miners(std::move(miners)) {}

MinersTaskBase::~MinersTaskBase() = default;

std::optional<QString> MinersTaskBase::getIpByIteration(int index) const {
    // A linear scan of the recorded IPs; an iteration that has not yet taken its miner gives none.
    for (const auto& [ip, iteration] : _ipIterations) {
        if (iteration == index) return ip;
    }
    return std::nullopt;
}

std::exception_ptr MinersTaskBase::getErrorForIp(const QString& ip) const {
    auto it = _ipIterations.find(ip);
    // An IP that no iteration has taken yet gives null.
    if (it == _ipIterations.end()) return nullptr;
    return iterationError(it->second);
}

std::shared_ptr<Miner> MinersTaskBase::takeMiner(int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= _miners.size()) {
        throw std::out_of_range("No miner for iteration " + std::to_string(index));
    }
    // The ordered map allows access by position; for example, index 2 is the third IP inserted.
    const auto entry = _miners.begin() + index;
    // Taking the same index again just rewrites the same entry with the same value.
    _ipIterations.insert_or_assign(entry->first, index);
    return entry->second;
}

void MinersTaskBase::onIterationEnded(int index) {
    // An out-of-range index is ignored here, where takeMiner would throw.
    if (index < 0 || static_cast<std::size_t>(index) >= _miners.size()) return;
    if (const auto& miner = (_miners.begin() + index)->second) miner->takeReadings();
}
