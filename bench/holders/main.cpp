// The miners list sort and the store's writes at fleet scale.
// Usage: bench_holders [miners=10000] [ranges=1000]
// Prints, for the miners holder, the main-thread time of a hand-over (the
// copies' readings) and the time until the sorted list is published; for the
// store, the time of one put of the ranges record and of a compaction.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "tests/support/fake_miner.h"
#include "toolkit/bloc/miners_cubit.h"
#include "toolkit/bloc/network_ranges_cubit.h"
#include "toolkit/store/key_value_store.h"

namespace {

std::vector<std::shared_ptr<Miner>> fleet(int count) {
    std::vector<std::shared_ptr<Miner>> miners;
    miners.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        const int n = (i * 7919) % count;
        auto m = FakeMiner::create(QStringLiteral("10.%1.%2.%3").arg(n / 65536).arg((n / 256) % 256).arg(n % 256));
        m->readings.model = QStringLiteral("S19 %1").arg(n % 17);
        m->readings.hashrate = 90.0 + n % 23;
        m->readings.pools = std::vector<MinerPool>{{QStringLiteral("stratum+tcp://pool:3333"), QStringLiteral("w%1").arg(n), {}}};
        m->readings.firmware = QStringLiteral("2024.%1").arg(n % 9);
        miners.push_back(std::move(m));
    }
    return miners;
}

// Pumps the event loop in slices of up to 5 ms until `done` holds. There is no time limit.
void waitFor(const std::function<bool()>& done) {
    while (!done()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// `call` is the time spent inside update() on the main thread. The second figure, from the same
// start, runs until the first published state. The subscription lives until return, so later
// publishes are not counted.
void sortOnce(MinersCubit& cubit, const char* what, const std::function<void()>& update) {
    int published = 0;
    auto subscription = cubit.listen([&](const MinersCubitState&) { ++published; });
    QElapsedTimer timer;
    timer.start();
    update();
    const double call = timer.nsecsElapsed() / 1e6;
    waitFor([&] { return published > 0; });
    std::printf("%-32s main thread %7.1f ms, published after %7.1f ms\n", what, call, timer.nsecsElapsed() / 1e6);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int minerCount = argc > 1 ? std::atoi(argv[1]) : 10000;
    const int rangeCount = argc > 2 ? std::atoi(argv[2]) : 1000;

    const auto miners = fleet(minerCount);
    MinersCubit cubit;
    // The same list is handed over three times, so the first run's figures can be compared with
    // repeated ones.
    for (int round = 0; round < 3; ++round) {
        sortOnce(cubit, "hand-over, by IP", [&] { cubit.setMinersList(miners); });
    }
    sortOnce(cubit, "header click, by model", [&] {
        cubit.setComparator(BaseMinerComparatorsMixin::comparator(MinerFieldEnum::model, ComparatorTypeEnum::asc));
    });
    sortOnce(cubit, "header click, by pool 1 worker", [&] {
        cubit.setComparator(BaseMinerComparatorsMixin::comparator(MinerFieldEnum::pool1worker, ComparatorTypeEnum::desc));
    });

    QTemporaryDir dir;
    auto store = KeyValueStore::open(dir.path());
    NetworkRangesCubit ranges(nullptr, store);
    NetworkRangesCubitState state;
    for (int i = 0; i < rangeCount; ++i) {
        state.ranges.push_back(std::make_shared<const NetworkRange>(
            QStringLiteral("10.%1.%2.0-255").arg(i / 256).arg(i % 256), QStringLiteral("rack %1").arg(i), i % 2 == 0));
    }
    // The record is serialized once, outside the timed loop, so each timing covers only the put.
    const nlohmann::ordered_json record = ranges.toJson(state);
    QElapsedTimer timer;
    double slowest = 0;
    double slowestPut = 0;
    // 61 puts of one record: slowestPut covers the first 60, and the 61st put's own time is
    // printed apart as the one that compacted.
    for (int i = 0; i < 61; ++i) {
        timer.start();
        store->put(QStringLiteral("NetworkRangesCubit"), record);
        const double ms = timer.nsecsElapsed() / 1e6;
        // `slowest` is overwritten on every pass, so after the loop it holds the last put's time,
        // not a maximum.
        if (i < 60) slowestPut = std::max(slowestPut, ms);
        slowest = ms;
    }
    std::printf("put of %d ranges: slowest %.1f ms; the put that compacted: %.1f ms\n", rangeCount, slowestPut, slowest);
    return 0;
}
