/*
 * Copies a miners list into one fixed block of OrderableMiner values, finds a copy by ip through a
 * hash index that is built on the first lookup, and compares the copies with those of an earlier
 * snapshot. The constructor fills the block; after that, positionOf and fieldsChangedSince only
 * read it.
 */
#include "toolkit/bloc/miners_snapshot.h"

#include <memory>

MinersSnapshot::MinersSnapshot(const std::vector<std::shared_ptr<Miner>>& miners) {
    if (miners.empty()) return;
    std::allocator<OrderableMiner> allocator;
    _copies = allocator.allocate(miners.size());
    try {
        for (const auto& miner : miners) {
            // Each copy is built in place, and _size counts only the copies that are finished, so
            // the catch destroys exactly those before it frees the block.
            std::construct_at(_copies + _size, *miner);
            ++_size;
        }
    } catch (...) {
        std::destroy_n(_copies, _size);
        allocator.deallocate(_copies, miners.size());
        throw;
    }
}

MinersSnapshot::~MinersSnapshot() {
    if (_copies == nullptr) return;
    std::destroy_n(_copies, _size);
    std::allocator<OrderableMiner>().deallocate(_copies, _size);
}

int MinersSnapshot::positionOf(const QString& ip) const {
    // call_once makes concurrent first callers wait for a single build. If two copies share an ip,
    // insert keeps the later position.
    std::call_once(_indexed, [this] {
        _positions.reserve(static_cast<qsizetype>(_size));
        for (std::size_t i = 0; i < _size; ++i) _positions.insert(_copies[i].ip(), static_cast<int>(i));
    });
    return _positions.value(ip, -1);
}

std::vector<std::uint32_t> MinersSnapshot::fieldsChangedSince(const MinersSnapshot& before) const {
    // Every entry starts as kAllFields, so a miner that `before` lacks keeps all its bits set.
    std::vector<std::uint32_t> changed(_size, OrderableMiner::kAllFields);
    if (&before == this) {
        std::fill(changed.begin(), changed.end(), 0);
        return changed;
    }
    for (std::size_t i = 0; i < _size; ++i) {
        const int earlier = before.positionOf(_copies[i].ip());
        if (earlier < 0) continue;
        const OrderableMiner& was = before.at(static_cast<std::size_t>(earlier));
        // A different failedUpdates count leaves kAllFields in place, because the row's text
        // colour changes as well.
        if (was.failedUpdates == _copies[i].failedUpdates) changed[i] = _copies[i].fieldsDifferingFrom(was);
    }
    return changed;
}
