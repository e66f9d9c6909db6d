// The miners table with N in-process fake miners (nothing is sent anywhere):
// the background sort, publishing the sorted list into the table, the longest
// main-thread stall while the refresh cycle publishes new lists and while
// scrolling, and the memory of the table. One line per figure.
// Usage: bench_window [miners=10000] [refreshRounds=10] [scrollSteps=200]

#include <QApplication>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <thread>
#include <vector>

#include "bench/bench_support/resource_meter.h"
#include "bench/bench_support/stall_meter.h"
#include "tests/support/fake_miner.h"
#include "toolkit/app/app_theme.h"
#include "toolkit/bloc/miner_list_settings_cubit.h"
#include "toolkit/bloc/miners_cubit.h"
#include "toolkit/bloc/miners_order.h"
#include "toolkit/bloc/miners_snapshot.h"
#include "toolkit/screens/main/miners_list.h"
#include "toolkit/store/key_value_store.h"
#include "toolkit/view/component/orderable_table/orderable_table.h"
#include "toolkit_services/services/settings_service/settings_service.h"

namespace {

// Resident set size, converted from KiB to MiB.
double residentMiB() { return static_cast<double>(ResourceMeter::rssKiB()) / 1024.0; }

// Processes events for up to 5 ms per call until the predicate holds or timeoutMs passes (60 s by
// default). A timeout returns silently, so a figure taken after it includes the wait.
void spin(const std::function<bool()>& until, int timeoutMs = 60000) {
    QElapsedTimer timer;
    timer.start();
    while (!until() && timer.elapsed() < timeoutMs) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

std::vector<std::shared_ptr<Miner>> makeMiners(int count) {
    std::vector<std::shared_ptr<Miner>> miners;
    miners.reserve(count);
    for (int i = 0; i < count; ++i) {
        // Addresses are only data here: fake miners never connect.
        auto m = FakeMiner::create(QStringLiteral("127.%1.%2.%3").arg(i / 65536 % 256).arg(i / 256 % 256).arg(i % 256),
                                   MinerTypeEnum::quorrel);
        auto& r = m->readings;
        // Two miners in three are unlocked: those whose index is not a multiple of 3.
        r.unlocked = i % 3 != 0;
        r.model = QStringLiteral("Antminer S19j Pro %1").arg(i % 7);
        r.host = QStringLiteral("rig-%1").arg(i);
        // Uptime runs from 3,600 s up to 3,600 + 863,999 s. Stepping the index by 7919 spreads
        // neighbouring miners apart.
        r.uptime = std::chrono::seconds(3600 + (i * 7919) % 864000);
        // Hashrate runs from 90.0 to 189.9: i = 5 gives 185 / 10.0 = 18.5, so 108.5.
        r.hashrate = 90.0 + (i * 37 % 1000) / 10.0;
        r.hashrateMeasure = HrMeasureEnum::tHs;
        r.firmware = QStringLiteral("2024.%1").arg(i % 12);
        r.power = 3000 + i % 400;
        r.chipTemp = TempRangeDto{70 + i % 10, 60 + i % 10};
        r.boardTemp = TempRangeDto{60 + i % 10, 50 + i % 10};
        r.fanSpeed = std::vector<FanDto>{FanDto{4000 + i % 100}, FanDto{4100 + i % 100}};
        r.pools = std::vector<MinerPool>{MinerPool{QStringLiteral("stratum+tcp://pool.example:3333"),
                                                   QStringLiteral("worker.%1").arg(i), QStringLiteral("x")}};
        // failedUpdates cycles through 0 to 8.
        m->failedUpdates = i % 9;
        miners.push_back(m);
    }
    return miners;
}

}  // namespace

int main(int argc, char** argv) {
    // This must be set before QApplication is constructed, so the window needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    AppTheme::apply(app);
    const int count = argc > 1 ? std::atoi(argv[1]) : 10000;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 10;
    const int steps = argc > 3 ? std::atoi(argv[3]) : 200;
    SettingsService::initialize(AppSettings::defaults());
    QTemporaryDir dir;
    // The column settings live in a temporary directory that is removed when dir goes out of
    // scope.
    auto store = KeyValueStore::open(dir.path());
    auto columns = std::make_shared<MinerListSettingsCubit>(store);
    auto cubit = std::make_shared<MinersCubit>();
    StallMeter stall;

    // The RSS is read before and after the miners are built, so their memory is reported apart
    // from the table's.
    const double rssStart = residentMiB();
    auto miners = makeMiners(count);
    const double rssMiners = residentMiB();
    std::printf("miners: %d (%.1f MiB resident for the fake miners)\n", count, rssMiners - rssStart);

    // The copies on the main thread, then the sort as the background job runs it.
    {
        QElapsedTimer copyTimer;
        copyTimer.start();
        // The snapshot is built and timed on the main thread. The worker thread below only reads
        // it.
        const MinersSnapshot copies(miners);
        const double copyMs = copyTimer.nsecsElapsed() / 1e6;
        double sortMs = 0;
        // The worker captures by reference and is joined inside this block, so copies and sortMs
        // outlive it.
        std::thread worker([&] {
            QElapsedTimer timer;
            timer.start();
            const auto cmp = BaseMinerComparatorsMixin::comparator(MinerFieldEnum::hashrate, ComparatorTypeEnum::desc);
            const auto order = MinersOrder::sorted(copies, cmp);
            sortMs = timer.nsecsElapsed() / 1e6;
            (void)order;
        });
        // The join must come before sortMs is read, because the worker thread writes it.
        worker.join();
        std::printf("plain copies of the miners (main thread): %.1f ms\n", copyMs);
        std::printf("background sort by hashrate, off the main thread: %.1f ms\n", sortMs);
    }

    // The window: the miners list alone, 1280 x 800.
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* list = new MinersList(cubit, columns, nullptr);
    layout->addWidget(list);
    window.resize(1280, 800);
    window.show();
    // With a predicate that is always false, this just processes events for 100 ms so the shown
    // window can lay itself out.
    spin([] { return false; }, 100);

    const double rssBeforeTable = residentMiB();
    uint64_t published = 0;
    // published counts every state the cubit emits. The waits below compare it with the count they
    // expect next.
    auto subscription = cubit->listen([&](const MinersCubitState&) { ++published; });
    QElapsedTimer timer;
    stall.start();
    timer.start();
    cubit->setMinersList(miners);
    // The sort-and-publish figure ends at the first emission after setMinersList. The wait below
    // then also lets the model reach all rows before the paint is timed.
    spin([&] { return published == 1; });
    const double sortAndPublishMs = timer.nsecsElapsed() / 1e6;
    spin([&] { return list->model() && list->model()->rowCount() == count; });
    timer.restart();
    // repaint() paints at once instead of scheduling a paint, so the timer measures one full paint
    // of the table.
    window.repaint();
    const double firstPaintMs = timer.nsecsElapsed() / 1e6;
    // This stall window spans the hand-over, the publication, filling the model and the first
    // paint.
    const double firstStall = stall.stop();
    std::printf("sort and publish of the first list (setMinersList to publication): %.1f ms\n", sortAndPublishMs);
    std::printf("first paint of the table: %.1f ms\n", firstPaintMs);
    std::printf("longest main-thread stall while the first list is sorted and shown: %.1f ms\n", firstStall);
    std::printf("table memory (the model, views and caches over the miners): %.1f MiB\n",
                residentMiB() - rssBeforeTable);

    // The refresh cycle: new readings, a new list handed over, sorted and shown.
    const auto byHashrate = BaseMinerComparatorsMixin::comparator(MinerFieldEnum::hashrate, ComparatorTypeEnum::desc);
    // Changing the comparator causes a second publication, which is awaited so the loop starts
    // from a settled count.
    cubit->setComparator(byHashrate);
    spin([&] { return published == 2; });
    double longestRefresh = 0;
    double longestPublish = 0;
    for (int round = 0; round < rounds; ++round) {
        for (size_t i = 0; i < miners.size(); ++i) {
            auto* fake = static_cast<FakeMiner*>(miners[i].get());
            // Adding round * 131 to the index changes the hashrates, and so the sort order, each
            // round: i = 0 in round 1 gives 4847 % 1000 = 847, so 174.7.
            fake->readings.hashrate = 90.0 + ((i + round * 131) * 37 % 1000) / 10.0;
            fake->failedUpdates = (i + round) % 9;
        }
        // Capturing the count first makes the wait end on exactly one more publication.
        const uint64_t before = published;
        stall.start();
        timer.restart();
        cubit->setMinersList(miners);
        spin([&] { return published == before + 1; });
        window.repaint();
        // This span covers setMinersList, the publication and a synchronous repaint.
        longestPublish = std::max(longestPublish, timer.nsecsElapsed() / 1e6);
        // Another 20 ms of events inside the stall window catches work queued after the paint.
        spin([] { return false; }, 20);
        longestRefresh = std::max(longestRefresh, stall.stop());
    }
    std::printf("refresh cycle, %d rounds: longest hand-over to painted table %.1f ms\n", rounds, longestPublish);
    std::printf("refresh cycle, %d rounds: longest main-thread stall %.1f ms\n", rounds, longestRefresh);

    // Scrolling, a page at a time, each step painted.
    auto* table = list->table();
    double longestStep = 0;
    stall.start();
    // If the list has no table, no scrolling steps run.
    for (int step = 0; step < steps && table != nullptr; ++step) {
        auto* bar = table->verticalScrollBar();
        // The value advances one page and wraps at the maximum: value 900, pageStep 300, maximum
        // 1000 gives 1200 % 1000 = 200. With no scroll range the maximum is 0, and max(1, ...)
        // keeps the modulo off zero.
        bar->setValue((bar->value() + bar->pageStep()) % std::max(1, bar->maximum()));
        timer.restart();
        table->viewport()->repaint();
        longestStep = std::max(longestStep, timer.nsecsElapsed() / 1e6);
        // Events run after each timed paint, so the stall meter sees the work the scroll queued.
        QCoreApplication::processEvents();
    }
    const double scrollStall = stall.stop();
    std::printf("scrolling, %d pages: longest painted step %.1f ms, longest main-thread stall %.1f ms\n", steps,
                longestStep, scrollStall);
    // Detaches the listener, whose callback holds a reference to the local counter published,
    // before main returns.
    subscription.cancel();
    return 0;
}
