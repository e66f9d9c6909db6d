#pragma once

#include <QString>

#include <tsl/ordered_map.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "toolkit/bloc/cubit.h"
#include "toolkit/bloc/miners_cubit_state.h"

// The miners list of the window (not persisted). Each update is sorted in a
// background job on plain copies (OrderableMiner) and published with the live
// miners in the sorted order; miners the comparator ranks equal are ordered by
// address, so they keep their rows from one update to the next. Updates may
// overlap: only the latest one is published (an older sort that ends later is
// dropped), so the published list is always that of the latest update and
// never holds miners that a newer list has replaced.
//
// The copies are taken on the main thread from the event loop, a slice of
// a few milliseconds at a time, so a long list never holds the loop up;
// updates made in one event (the miners service calls back twice at the end
// of a refresh) are copied and sorted once. The job also runs the column
// measure over the copies, and the state carries its result.
class MinersCubit : public Cubit<MinersCubitState> {
public:
    using MinersMap = tsl::ordered_map<QString, std::shared_ptr<Miner>>;
    // Runs in the sort's background job over the plain copies of a list and
    // gives the list's columnWidths. It must use only its own data and the copies.
    using ColumnMeasure = std::function<std::vector<int>(const std::vector<const Miner*>& copies)>;

    MinersCubit();

    // Measures every later list, and the current one again.
    void setColumnMeasure(ColumnMeasure measure);

    // The callback of the miners service: the map's miners, in map order, sorted.
    void setMinersList(const MinersMap& miners);
    void setMinersList(std::vector<std::shared_ptr<Miner>> miners);

    // Sorts the latest miners list with the comparator of a header click.
    void setComparator(MinerComparator comparator);

    // The count of updates so far; a sort's result is published only while
    // its update is the latest.
    uint64_t generation() const { return _generation; }

private:
    void updateStateInternal(MinersCubitState next);
    QCoro::Task<void> sortAndPublish(MinersCubitState next, uint64_t generation);

    // The state of the latest update (published once its sort has ended).
    MinersCubitState _latest;
    uint64_t _generation = 0;
    ColumnMeasure _measure;
};
