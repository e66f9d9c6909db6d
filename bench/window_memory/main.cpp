// The real window, offscreen, over simulated miners of the five families, for
// a long run of the refresh cycle with a re-scan (a click on "Re-scan
// network") every few minutes, optionally with a second hand-over of the
// ranges a few seconds into each re-scan, so that two clean discoveries
// overlap. Prints, every half minute, the resident set, the heap in use and
// the free heap the allocator keeps; at the end, for each re-scan period
// after the warm-up, the mean, highest and lowest resident set, and how far
// the mean of a later period rose over the first one's. Run by hand; one line
// per figure.
// Usage: bench_window_memory [miners=10000] [minutes=36] [refreshSeconds=5]
//                            [rescanMinutes=5] [warmupMinutes=6] [overlap=0]
//                            [block=62 (the devices stand on 127.<block>.0.0/16)]

#include <QAbstractButton>
#include <QTimer>

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench/bench_support/resource_meter.h"
#include "bench/bench_support/service_stack.h"
#include "bench/bench_support/window_bench.h"
#include "toolkit/bloc/miners_cubit.h"
#include "toolkit/bloc/state_holders.h"
#include "toolkit_services/services/miners_service/miners_service.h"
#include "toolkit_services/services/miners_task_service/miners_task_service.h"

namespace {

using namespace std::chrono_literals;
using SteadyClock = std::chrono::steady_clock;

struct Sample {
    double minutes = 0;
    double rssMb = 0;
    double inUseMb = 0;
    double freeHeldMb = 0;
    std::size_t listed = 0;
    std::size_t history = 0;
};

double mb(std::size_t bytes) { return static_cast<double>(bytes) / (1024.0 * 1024.0); }

Sample sampleAt(double minutes, const StateHolders& holders) {
    const struct mallinfo2 heap = mallinfo2();
    Sample sample;
    sample.minutes = minutes;
    sample.rssMb = static_cast<double>(ResourceMeter::rssKiB()) / 1024.0;
    sample.inUseMb = mb(heap.uordblks + heap.hblkhd);
    sample.freeHeldMb = mb(heap.fordblks);
    sample.listed = const_cast<StateHolders&>(holders).miners()->state().miners.size();
    sample.history = MinersTaskService::instance()->taskHistory().size();
    return sample;
}

}  // namespace

int main(int argc, char** argv) {
    const auto app = WindowBench::startApplication(argc, argv);
    const int minersWanted = std::max(5, static_cast<int>(WindowBench::argument(argc, argv, 1, 10000)));
    const double minutes = std::max(1.0, WindowBench::argument(argc, argv, 2, 36));
    const double refreshSeconds = WindowBench::argument(argc, argv, 3, 5);
    const double rescanMinutes = std::max(0.5, WindowBench::argument(argc, argv, 4, 5));
    const double warmupMinutes = std::max(0.0, WindowBench::argument(argc, argv, 5, 6));
    const bool overlap = WindowBench::argument(argc, argv, 6, 0) != 0;
    const int block = static_cast<int>(WindowBench::argument(argc, argv, 7, 62));
    try {
        const auto lifetime = std::chrono::seconds(static_cast<long long>(minutes * 60) + 600);
        WindowBench bench(minersWanted, refreshSeconds, 5, lifetime, block);
        bench.open();
        auto& holders = bench.holders();
        if (!ServiceStack::spinUntil(
                [&] { return holders.miners()->state().miners.size() * 10 >= static_cast<std::size_t>(minersWanted) * 9; },
                10min)) {
            std::printf("the first discovery found %zu miners\n", holders.miners()->state().miners.size());
        }
        auto* rescan = bench.window().findChild<QAbstractButton*>(QStringLiteral("rescanButton"));
        if (rescan == nullptr) throw std::runtime_error("no rescanButton");

        std::printf("window over %zu miners, refresh time %.1f s, re-scan every %.1f min%s, %.0f min\n",
                    holders.miners()->state().miners.size(), refreshSeconds, rescanMinutes,
                    overlap ? " with an overlapping hand-over" : "", minutes);
        const auto started = SteadyClock::now();
        auto elapsedMinutes = [&] { return std::chrono::duration<double>(SteadyClock::now() - started).count() / 60.0; };

        std::vector<Sample> samples;
        auto take = [&] {
            samples.push_back(sampleAt(elapsedMinutes(), holders));
            const Sample& s = samples.back();
            std::printf("%6.1f min: rss %7.1f MB, heap in use %7.1f MB, free heap kept %7.1f MB, listed %zu, "
                        "history %zu\n",
                        s.minutes, s.rssMb, s.inUseMb, s.freeHeldMb, s.listed, s.history);
        };
        take();
        QTimer sampler;
        QObject::connect(&sampler, &QTimer::timeout, take);
        sampler.start(30s);

        int rescans = 0;
        QTimer rescanner;
        QObject::connect(&rescanner, &QTimer::timeout, [&] {
            ++rescans;
            rescan->click();
            if (overlap) {
                // What "Select ips" does: the same list handed over again.
                QTimer::singleShot(3s, [] {
                    auto service = MinersService::instance();
                    if (service) service->setNetworkRanges(service->networkRanges());
                });
            }
        });
        rescanner.start(std::chrono::milliseconds(static_cast<long long>(rescanMinutes * 60'000)));

        ServiceStack::spinUntil([&] { return elapsedMinutes() >= minutes; },
                                std::chrono::seconds(static_cast<long long>(minutes * 60) + 60));
        sampler.stop();
        rescanner.stop();
        take();

        // Periods of one re-scan each, from the end of the warm-up on.
        struct Period {
            double from = 0;
            double to = 0;
            double mean = 0;
            double highest = 0;
            double lowest = 0;
        };
        std::vector<Period> periods;
        for (double from = warmupMinutes; from + rescanMinutes <= minutes + 0.01; from += rescanMinutes) {
            Period period{from, from + rescanMinutes, 0, 0, 1e12};
            int count = 0;
            for (const Sample& s : samples) {
                if (s.minutes < from || s.minutes >= period.to) continue;
                period.mean += s.rssMb;
                period.highest = std::max(period.highest, s.rssMb);
                period.lowest = std::min(period.lowest, s.rssMb);
                ++count;
            }
            if (count == 0) continue;
            period.mean /= count;
            periods.push_back(period);
        }
        double warmHighest = 0;
        for (const Sample& s : samples) {
            if (s.minutes < warmupMinutes) warmHighest = std::max(warmHighest, s.rssMb);
        }
        std::printf("%d re-scans; rss during the warm-up (%.1f min) at the most %.1f MB\n", rescans, warmupMinutes,
                    warmHighest);
        for (const Period& p : periods) {
            std::printf("minutes %4.1f to %4.1f: rss mean %7.1f MB (%+5.1f %%), highest %7.1f MB, lowest %7.1f MB\n",
                        p.from, p.to, p.mean, 100.0 * (p.mean - periods.front().mean) / periods.front().mean,
                        p.highest, p.lowest);
        }
        if (!periods.empty()) {
            const auto top = std::max_element(periods.begin(), periods.end(),
                                              [](const Period& a, const Period& b) { return a.mean < b.mean; });
            std::printf("after the warm-up the mean resident set of a re-scan period rose at the most %+.1f %% over "
                        "the first period's %.1f MB (last period %+.1f %%)\n",
                        100.0 * (top->mean - periods.front().mean) / periods.front().mean, periods.front().mean,
                        100.0 * (periods.back().mean - periods.front().mean) / periods.front().mean);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_window_memory: %s\n", e.what());
        return 1;
    }
    return 0;
}
