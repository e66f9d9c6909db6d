#pragma once

#include <QString>

#include <tsl/ordered_map.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "toolkit/bloc/cubit.h"
#include "toolkit/bloc/miners_cubit_state.h"

// The miners list of the window (not persisted). Each list handed over is
// copied once into plain copies (MinersSnapshot, on the main thread, from the
// event loop, so that the updates of one event make one copy), sorted by one
// background job on those copies, and published with the live miners in the
// sorted order and the fields that changed since the list published before.
// A new comparator (a header click) sorts the copies of the latest list
// again: nothing is copied. Miners the comparator ranks equal are ordered by
// address, so they keep their rows from one update to the next. Updates may
// overlap: only the latest one is published (an older sort that ends later is
// dropped), so the published list is always that of the latest update and
// never holds miners that a newer list has replaced.
class MinersCubit : public Cubit<MinersCubitState> {
public:
    using MinersMap = tsl::ordered_map<QString, std::shared_ptr<Miner>>;

    MinersCubit();

    // The callback of the miners service: the map's miners, in map order, sorted.
    void setMinersList(const MinersMap& miners);
    void setMinersList(std::vector<std::shared_ptr<Miner>> miners);

    // Sorts the latest miners list with the comparator of a header click.
    void setComparator(MinerComparator comparator);

    // The count of updates so far; a sort's result is published only while
    // its update is the latest.
    uint64_t generation() const { return _generation; }

private:
    void startUpdate();
    QCoro::Task<void> sortAndPublish(uint64_t generation);

    // The latest list as handed over, its comparator and its copies (made
    // once, when the list's first sort starts).
    std::vector<std::shared_ptr<Miner>> _latestMiners;
    MinerComparator _latestComparator = &BaseMinerComparatorsMixin::ipAscComparator;
    std::shared_ptr<const MinersSnapshot> _latestCopies;
    bool _copiesDue = false;
    // The copies of the list published last: what changed fields are told against.
    std::shared_ptr<const MinersSnapshot> _publishedCopies;
    uint64_t _generation = 0;
};
