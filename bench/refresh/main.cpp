// Refresh figures over 10,000 known miners (2,000 of each family, served by
// the simulator as four processes), run by hand:
//   - the time of one quiet refresh of all, and its CPU time per 1,000 miners
//   - RSS per known miner
//   - the longest stall of the main thread's event loop during the refresh
//   - RSS after 100 refresh cycles against after the first
// Usage: bench_refresh [cycles=100] [max-minutes=20] [family]
// (with a family, 10,000 miners of that family only)
// With BENCH_REFRESH_KEEP_MINERS set it exits right after the RSS figure,
// miners alive: `heaptrack` then lists their memory as leaked.
// Every address is in 127.255.0.0/16, which the test simulators never take.

#include <QCoreApplication>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/bench_support/resource_meter.h"
#include "bench/bench_support/service_stack.h"
#include "bench/bench_support/simulator_process.h"
#include "bench/bench_support/stall_meter.h"
#include "toolkit_services/services/miners_service/miners_service.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using Json = nlohmann::ordered_json;

constexpr int kPerFamily = 2000;

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

struct RefreshFigures {
    double wall = 0;
    double cpu = 0;
    double stallMs = 0;
};

RefreshFigures refreshOnce(ServiceStack& stack) {
    RefreshFigures figures;
    StallMeter stall;
    stall.start();
    const auto cpuBefore = ResourceMeter::cpuTime();
    const auto started = Clock::now();
    ServiceStack::run(stack.miners().updateSettings(true), 300s);
    figures.wall = seconds(Clock::now() - started);
    figures.cpu = (ResourceMeter::cpuTime() - cpuBefore).count();
    figures.stallMs = stall.stop();
    return figures;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);  // one line per figure, as it comes
    const int cycles = argc > 1 ? std::max(1, std::atoi(argv[1])) : 100;
    const int maxMinutes = argc > 2 ? std::max(1, std::atoi(argv[2])) : 20;
    const std::string only = argc > 3 ? argv[3] : "";
    try {
        const struct {
            const char* family;
            const char* first;
            const char* range;
        } blocks[] = {{"quorrel", "127.255.64.1", "127.255.64.0-71.255"},
                      {"antminer", "127.255.80.1", "127.255.80.0-87.255"},
                      {"avalon", "127.255.96.1", "127.255.96.0-103.255"},
                      {"whatsminer", "127.255.112.1", "127.255.112.0-119.255"},
                      {"cgminer", "127.255.144.1", "127.255.144.0-151.255"}};
        Json devices = Json::array();
        std::vector<NetworkRange> ranges;
        for (const auto& block : blocks) {
            if (!only.empty()) {
                // The five blocks' addresses, all of one family.
                devices.push_back({{"family", only}, {"address", block.first}, {"count", kPerFamily}});
            } else {
                devices.push_back({{"family", block.family}, {"address", block.first}, {"count", kPerFamily}});
            }
            ranges.emplace_back(QString::fromLatin1(block.range), QString(), true);
        }
        SimulatorProcess simulator;
        simulator.start({{"devices", devices}}, 4);

        AppSettings settings = AppSettings::defaults();
        settings.unlock = UnlockSettings::defaults().copyWith(false);
        ServiceStack stack(settings);
        ResourceMeter::trimHeap();
        const auto rssEmpty = ResourceMeter::rssKiB();

        const auto discoveryStarted = Clock::now();
        const std::size_t known = stack.discover(ranges, 900s);
        std::printf("discovery of %zu miners: %.2f s\n", known, seconds(Clock::now() - discoveryStarted));
        if (known == 0) throw std::runtime_error("no miners found");

        const RefreshFigures first = refreshOnce(stack);
        std::printf("quiet refresh of %zu miners: %.2f s\n", known, first.wall);
        std::printf("refresh cpu per 1000 miners: %.3f s\n", first.cpu * 1000.0 / known);
        std::printf("longest main-thread stall during the refresh: %.1f ms\n", first.stallMs);
        ResourceMeter::trimHeap();
        const auto rssFirst = ResourceMeter::rssKiB();
        std::printf("rss per known miner: %.2f KiB (%lld KiB without miners, %lld KiB with)\n",
                    static_cast<double>(rssFirst - rssEmpty) / known, static_cast<long long>(rssEmpty),
                    static_cast<long long>(rssFirst));
        if (std::getenv("BENCH_REFRESH_KEEP_MINERS")) {
            // For heap profilers: what is still allocated at exit is the known miners' memory.
            std::fflush(stdout);
            std::_Exit(0);
        }

        const auto deadline = Clock::now() + std::chrono::minutes(maxMinutes);
        int done = 1;
        double slowest = first.wall;
        double longestStall = first.stallMs;
        while (done < cycles && Clock::now() < deadline) {
            const RefreshFigures figures = refreshOnce(stack);
            slowest = std::max(slowest, figures.wall);
            longestStall = std::max(longestStall, figures.stallMs);
            ++done;
        }
        ResourceMeter::trimHeap();
        const auto rssLast = ResourceMeter::rssKiB();
        std::printf("rss after %d refresh cycles: %lld KiB, after the first: %lld KiB (%+.1f %%)\n", done,
                    static_cast<long long>(rssLast), static_cast<long long>(rssFirst),
                    100.0 * static_cast<double>(rssLast - rssFirst) / static_cast<double>(rssFirst));
        std::printf("slowest refresh over %d cycles: %.2f s, longest stall: %.1f ms\n", done, slowest, longestStall);
        std::printf("known miners after %d cycles: %zu\n", done, stack.miners().miners().size());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_refresh: %s\n", e.what());
        return 1;
    }
    return 0;
}
