/*
 * Turns handed-over miners lists and comparator changes into published states: each change bumps
 * the generation and starts a detached sortAndPublish task, which waits a turn, makes copies once
 * per list, sorts them in a background job and publishes the live miners in that order. A task
 * whose generation is no longer the latest, or whose holder is gone, ends without publishing.
 */
#include "toolkit/bloc/miners_cubit.h"

#include <QCoroTimer>

#include "toolkit/bloc/background_job.h"
#include "toolkit/bloc/miners_order.h"
#include "toolkit_services/util/detach.h"

MinersCubit::MinersCubit() : Cubit(MinersCubitState{}) {}

void MinersCubit::setMinersList(const MinersMap& miners) {
    std::vector<std::shared_ptr<Miner>> list;
    list.reserve(miners.size());
    for (const auto& [ip, miner] : miners) list.push_back(miner);
    setMinersList(std::move(list));
}

void MinersCubit::setMinersList(std::vector<std::shared_ptr<Miner>> miners) {
    _latestMiners = std::move(miners);
    // Drops this holder's copies of the previous list; the new copies are made by the next
    // sortAndPublish that runs while _copiesDue is set.
    _latestCopies.reset();
    _copiesDue = true;
    startUpdate();
}

void MinersCubit::setComparator(MinerComparator comparator) {
    _latestComparator = comparator;
    startUpdate();
}

void MinersCubit::startUpdate() {
    detach(sortAndPublish(++_generation), QStringLiteral("Sorting the miners list"));
}

QCoro::Task<void> MinersCubit::sortAndPublish(uint64_t generation) {
    std::weak_ptr<void> alive = lifetime();
    // alive is tested first, so _generation is read only while the holder exists. Example:
    // setMinersList then setComparator in one turn start generations 1 and 2; task 1 wakes, sees 2
    // and returns; task 2 copies once and sorts with the new comparator.
    const auto replaced = [&alive, this, generation] { return alive.expired() || generation != _generation; };

    // Updates made in one turn of the event loop are copied and sorted once,
    // in a later turn: the copying never adds to the work of the turn that
    // handed the list over (the end of a refresh), and input and painting
    // come in between.
    co_await QCoro::sleepFor(std::chrono::milliseconds(1));
    if (replaced()) co_return;
    if (_copiesDue) {
        _latestCopies = BackgroundJob::sharedFreedInBackground(std::make_unique<MinersSnapshot>(_latestMiners));
        _copiesDue = false;
    }
    MinersCubitState next;
    next.miners = _latestMiners;
    next.comparator = _latestComparator;
    // An empty list is published without copies, and with no published copies the next list's
    // changed fields stay unknown.
    if (next.miners.empty()) {
        _publishedCopies.reset();
        publish(std::move(next));
        co_return;
    }
    next.copies = _latestCopies;

    struct Sorted {
        std::vector<std::uint32_t> order;
        std::optional<std::vector<std::uint32_t>> changed;
    };
    const std::optional<Sorted> sorted = co_await BackgroundJob::run<Sorted>(
        [copies = next.copies, before = _publishedCopies, comparator = next.comparator]() {
            Sorted result;
            result.order = MinersOrder::sorted(*copies, comparator);
            if (before) result.changed = copies->fieldsChangedSince(*before);
            return result;
        });

    if (replaced()) co_return;
    // A failed or stopped job, or an order of another length, leaves the miners in handover order
    // with changedFields unset. Example: order {2,0,1} gives rows m2, m0, m1, and the changed bits
    // are moved the same way.
    if (sorted && sorted->order.size() == next.miners.size()) {
        std::vector<std::shared_ptr<Miner>> inOrder;
        inOrder.reserve(sorted->order.size());
        for (std::uint32_t position : sorted->order) inOrder.push_back(next.miners[position]);
        next.miners = std::move(inOrder);
        if (sorted->changed) {
            std::vector<std::uint32_t> changed;
            changed.reserve(sorted->order.size());
            for (std::uint32_t position : sorted->order) changed.push_back((*sorted->changed)[position]);
            next.changedFields = std::move(changed);
        }
    }
    _publishedCopies = next.copies;
    publish(std::move(next));
}
