#include "toolkit/bloc/miners_cubit.h"

#include <QElapsedTimer>

#include <QCoroTimer>

#include <algorithm>
#include <numeric>

#include "toolkit/bloc/background_job.h"
#include "toolkit/bloc/orderable_miner.h"
#include "toolkit_services/util/detach.h"

namespace {

// The longest run of copying on the main thread before the event loop gets a turn.
constexpr qint64 kMinersCopySliceMs = 8;

}  // namespace

MinersCubit::MinersCubit() : Cubit(MinersCubitState{}) {}

void MinersCubit::setMinersList(const MinersMap& miners) {
    std::vector<std::shared_ptr<Miner>> list;
    list.reserve(miners.size());
    for (const auto& [ip, miner] : miners) list.push_back(miner);
    setMinersList(std::move(list));
}

void MinersCubit::setMinersList(std::vector<std::shared_ptr<Miner>> miners) {
    updateStateInternal(_latest.copyWith(std::move(miners)));
}

void MinersCubit::setComparator(MinerComparator comparator) {
    updateStateInternal(_latest.copyWith(std::nullopt, comparator));
}

void MinersCubit::updateStateInternal(MinersCubitState next) {
    _latest = next;
    detach(sortAndPublish(std::move(next), ++_generation), QStringLiteral("Sorting the miners list"));
}

QCoro::Task<void> MinersCubit::sortAndPublish(MinersCubitState next, uint64_t generation) {
    std::weak_ptr<void> alive = lifetime();
    const auto replaced = [&alive, this, generation] { return alive.expired() || generation != _generation; };

    // The copies are read here, on the miners' thread, from the event loop;
    // the job builds and sorts them.
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    if (replaced()) co_return;
    auto snapshots = std::make_shared<std::vector<OrderableMiner::Snapshot>>();
    snapshots->reserve(next.miners.size());
    QElapsedTimer slice;
    slice.start();
    for (const auto& miner : next.miners) {
        if (slice.elapsed() >= kMinersCopySliceMs) {
            co_await QCoro::sleepFor(std::chrono::milliseconds(0));
            if (replaced()) co_return;
            slice.restart();
        }
        snapshots->push_back(OrderableMiner::snapshotOf(*miner));
    }
    const MinerComparator comparator = next.comparator;
    // Miners the comparator ranks equal keep one order whatever order they come
    // in: by address, descending for the address-descending orders.
    const bool tiesDescending = comparator == &BaseMinerComparatorsMixin::ipDescComparator ||
                                comparator == &BaseMinerComparatorsMixin::lockStateDescComparator;

    const std::optional<std::vector<size_t>> order =
        co_await BackgroundJob::run<std::vector<size_t>>([snapshots, comparator, tiesDescending]() {
            std::vector<std::unique_ptr<OrderableMiner>> copies;
            copies.reserve(snapshots->size());
            for (auto& snapshot : *snapshots) copies.push_back(std::make_unique<OrderableMiner>(std::move(snapshot)));
            std::vector<size_t> positions(copies.size());
            std::iota(positions.begin(), positions.end(), size_t{0});
            // Stable: a comparator that is not a strict weak order cannot make it overrun.
            std::stable_sort(positions.begin(), positions.end(), [&](size_t a, size_t b) {
                const Miner& first = *copies[a];
                const Miner& second = *copies[b];
                if (comparator(first, second)) return true;
                if (comparator(second, first)) return false;
                const int byAddress = BaseMinerComparatorsMixin::compareAddressAsc(first, second);
                return tiesDescending ? byAddress > 0 : byAddress < 0;
            });
            return positions;
        });

    if (replaced()) co_return;
    if (order && order->size() == next.miners.size()) {
        std::vector<std::shared_ptr<Miner>> sorted;
        sorted.reserve(order->size());
        for (size_t position : *order) sorted.push_back(next.miners[position]);
        next.miners = std::move(sorted);
    }
    _latest = next;
    publish(std::move(next));
}
