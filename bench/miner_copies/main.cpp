// What one plain copy of a known miner costs on the main thread, per family:
// 1,000 simulated miners of each family are discovered and refreshed, then
// every miner's readings are copied into an OrderableMiner a few times; the
// main-thread CPU time per miner of each family, and of each reading alone.
// Run by hand (a perf or callgrind run over it shows where a copy goes).
// Usage: bench_miner_copies [perFamily=1000] [rounds=20] [block=96]

#include <QCoreApplication>

#include <time.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_support/service_stack.h"
#include "bench/bench_support/simulator_process.h"
#include "toolkit/bloc/orderable_miner.h"
#include "toolkit_services/models/common/miner_type_enum.h"
#include "toolkit_services/services/miners_service/miners_service.h"

namespace {

using namespace std::chrono_literals;
using Json = nlohmann::ordered_json;

// Reads CLOCK_THREAD_CPUTIME_ID, so only CPU time used by the calling thread counts, not wall time
// and not other threads' work. The result is in milliseconds: 2 s plus 500,000,000 ns gives
// 2500.0.
double threadCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// Main-thread CPU microseconds per miner of `work` over the miners, the best of `rounds`.
double perMinerUs(const std::vector<std::shared_ptr<Miner>>& miners, int rounds,
                  const std::function<void(const Miner&)>& work) {
    // Starts far above any real figure, so the first round always replaces it. Taking the minimum
    // over the rounds drops rounds that other load slowed down.
    double best = 1e18;
    for (int round = 0; round < rounds; ++round) {
        const double start = threadCpuMs();
        // The callback is called once per miner through a std::function, so each miner's figure
        // also includes the cost of that call.
        for (const auto& miner : miners) work(*miner);
        // Gives per-miner microseconds: a round of 3 ms over 1,000 miners gives 3 * 1000 / 1000 =
        // 3 us. main only passes vectors that got at least one miner, because each entry of byType
        // is created by a push_back.
        best = std::min(best, (threadCpuMs() - start) * 1000.0 / static_cast<double>(miners.size()));
    }
    return best;
}

// Being volatile, every write in keep() must happen, so the compiler cannot drop a timed copy or
// reading as unused.
volatile std::size_t gSink = 0;

template <typename T>
void keep(const T& value) {
    // The value is tested as a bool, so each timed result must convert to bool. Only whether it is
    // set counts toward the sink.
    gSink = gSink + (value ? 1 : 0);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // Line buffering prints each figure line as soon as it is written, even when the output goes
    // to a pipe or file.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    // atoi gives 0 for text that is not a number. max(1, ...) keeps at least one miner per family
    // and one round, while block is used as given as the second octet.
    const int perFamily = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1000;
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 20;
    const int block = argc > 3 ? std::atoi(argv[3]) : 96;
    try {
        const char* families[] = {"quorrel", "antminer", "avalon", "whatsminer", "cgminer"};
        Json devices = Json::array();
        std::vector<NetworkRange> ranges;
        // This is the number of extra /24 blocks each family's scan range spans past its first.
        // With 1000 miners, 1001 / 256 = 3, so the range runs from base.0 to (base+3).255, which
        // is 1024 addresses.
        const int subnets = (perFamily + 1) / 256;
        for (int f = 0; f < 5; ++f) {
            // Families are 40 apart in the third octet. Their scan ranges stay apart while subnets
            // is below 40, that is, for up to 10,238 miners per family.
            const int base = 40 * f;
            devices.push_back({{"family", families[f]},
                               {"address", QStringLiteral("127.%1.%2.1").arg(block).arg(base).toStdString()},
                               {"count", perFamily}});
            // Each range starts at .0 of the family's block, while the device entry above starts
            // at .1, so the first device address falls inside the range.
            ranges.emplace_back(QStringLiteral("127.%1.%2.0-%3.255").arg(block).arg(base).arg(base + subnets),
                                QString(), true);
        }
        SimulatorProcess simulator;
        simulator.start(devices, 4, 300s, 1800s);
        const auto defaults = AppSettings::defaults();
        ServiceStack stack(defaults.copyWith(std::nullopt, UnlockSettings::defaults().copyWith(false)));
        const std::size_t found = stack.discover(ranges, 600s);
        // A full refresh runs once before any timing, so the copies and readings below work on
        // refreshed miners.
        ServiceStack::run(stack.miners().updateSettings(true), 600s);
        std::map<MinerTypeEnum, std::vector<std::shared_ptr<Miner>>> byType;
        // std::map keeps the families ordered by MinerTypeEnum value, so they print in that order
        // and not in the order of families[]. A family with no discovered miner gets no line.
        for (const auto& [ip, miner] : stack.miners().miners()) byType[miner->type()].push_back(miner);
        std::printf("%zu miners found, copies timed over %d rounds (best round, main-thread CPU per miner)\n", found,
                    rounds);
        for (const auto& [type, miners] : byType) {
            std::printf("%-12s %5zu miners: copy %6.2f us", getStringValue(type).toStdString().c_str(),
                        miners.size(), perMinerUs(miners, rounds, [](const Miner& m) {
                            keep(OrderableMiner::copyOf(m));
                        }));
            // Each reading is timed on its own with the same best-of-rounds method, which puts the
            // cost of a whole copy beside the cost of the readings it reads.
            const std::vector<std::pair<const char*, std::function<void(const Miner&)>>> readings{
                {"model", [](const Miner& m) { keep(m.model()); }},
                {"host", [](const Miner& m) { keep(m.host()); }},
                {"uptime", [](const Miner& m) { keep(m.uptime()); }},
                {"hashrate", [](const Miner& m) { keep(m.hashrate()); }},
                {"platform", [](const Miner& m) { keep(m.platform()); }},
                {"firmware", [](const Miner& m) { keep(m.firmware()); }},
                {"power", [](const Miner& m) { keep(m.power()); }},
                {"chipTemp", [](const Miner& m) { keep(m.chipTemp()); }},
                {"fanSpeed", [](const Miner& m) { keep(m.fanSpeed()); }},
                {"pools", [](const Miner& m) { keep(m.pools()); }},
                {"chainState", [](const Miner& m) { keep(m.chainState()); }},
                {"minerStatus", [](const Miner& m) { keep(m.minerStatus()); }},
                {"minerPreset", [](const Miner& m) { keep(m.minerPreset()); }},
                {"hotelFee", [](const Miner& m) { keep(m.hotelFee()); }},
            };
            // Each reading's figure goes on the same line as the family's copy figure, in the
            // order of the readings vector.
            for (const auto& [name, read] : readings) std::printf(", %s %.2f", name, perMinerUs(miners, rounds, read));
            std::printf("\n");
        }
    } catch (const std::exception& e) {
        // Any std::exception from the simulator, discovery, refresh or timing is reported here,
        // and the run exits with status 1.
        std::fprintf(stderr, "bench_miner_copies: %s\n", e.what());
        return 1;
    }
    return 0;
}
