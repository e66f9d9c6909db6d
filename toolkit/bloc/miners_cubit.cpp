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

void MinersCubit::setColumnMeasure(ColumnMeasure measure) {
    _measure = std::move(measure);
    if (!_latest.miners.empty()) updateStateInternal(_latest);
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
    const ColumnMeasure measure = _measure;

    struct Sorted {
        std::vector<size_t> order;
        std::optional<std::vector<int>> columnWidths;
    };
    const std::optional<Sorted> sorted =
        co_await BackgroundJob::run<Sorted>([snapshots, comparator, tiesDescending, measure]() {
            std::vector<std::unique_ptr<OrderableMiner>> copies;
            copies.reserve(snapshots->size());
            for (auto& snapshot : *snapshots) copies.push_back(std::make_unique<OrderableMiner>(std::move(snapshot)));
            Sorted result;
            result.order.resize(copies.size());
            std::iota(result.order.begin(), result.order.end(), size_t{0});
            // Stable: a comparator that is not a strict weak order cannot make it overrun.
            std::stable_sort(result.order.begin(), result.order.end(), [&](size_t a, size_t b) {
                const Miner& first = *copies[a];
                const Miner& second = *copies[b];
                if (comparator(first, second)) return true;
                if (comparator(second, first)) return false;
                const int byAddress = BaseMinerComparatorsMixin::compareAddressAsc(first, second);
                return tiesDescending ? byAddress > 0 : byAddress < 0;
            });
            if (measure) {
                std::vector<const Miner*> plain;
                plain.reserve(copies.size());
                for (const auto& copy : copies) plain.push_back(copy.get());
                result.columnWidths = measure(plain);
            }
            return result;
        });

    if (replaced()) co_return;
    if (sorted && sorted->order.size() == next.miners.size()) {
        std::vector<std::shared_ptr<Miner>> inOrder;
        inOrder.reserve(sorted->order.size());
        for (size_t position : sorted->order) inOrder.push_back(next.miners[position]);
        next.miners = std::move(inOrder);
        next.columnWidths = sorted->columnWidths.value_or(std::vector<int>{});
    }
    _latest = next;
    publish(std::move(next));
}
