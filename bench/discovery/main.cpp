// Discovery figures, run by hand (each part bounded in time):
//   sweep   a /16 where every address refuses, default settings, beside a
//           bare single-thread sweep of the same addresses with the same GET
//           and concurrency
//   found   a /16 holding 1,000 simulated miners of the five families
//   silent  a /20 whose addresses never answer, with 1 s time-outs: black
//           holes (the connect waits out the detection time-out) and
//           listeners that accept and stay silent (the receive time-out)
//   cap     a /12 where every address refuses: the largest discovery taken
//           (not part of "all")
// Usage: bench_discovery [sweep|sweep-toolkit|found|found-<family>|silent|cap|all]
// Every address but those of "cap" is in 127.255.0.0/16, which the test
// simulators never take.

#include <QCoreApplication>

#include <cstdio>
#include <string>
#include <vector>

#include "bench/bench_support/resource_meter.h"
#include "bench/bench_support/service_stack.h"
#include "bench/bench_support/simulator_process.h"
#include "bench/discovery/bare_sweep.h"
#include "bench/discovery/loopback_listeners.h"
#include "toolkit_services/services/miners_service/miners_service.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using Json = nlohmann::ordered_json;

// Every address in sweep, found and silent is kBase plus an offset below 65,536.
constexpr std::uint32_t kBase = 0x7FFF0000u;  // 127.255.0.0
// Gives the bare sweep the same concurrency as the toolkit. silent also divides by it for its
// ideal time.
constexpr int kInFlight = 256;                // parallelTaskCount by default

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

QString addressText(std::uint32_t address) {
    return QStringLiteral("%1.%2.%3.%4")
        .arg(address >> 24)
        .arg((address >> 16) & 0xff)
        .arg((address >> 8) & 0xff)
        .arg(address & 0xff);
}

// Takes the settings by value and changes only `unlock`. found is its only caller.
AppSettings admitEverything(AppSettings settings) {
    settings.unlock = UnlockSettings::defaults().copyWith(false);
    return settings;
}

// The toolkit run sits in its own block, so its ServiceStack is destroyed before the bare sweep
// starts. The ratio printed last is the toolkit wall time over the bare one: 12 s against 4 s
// prints 3.00.
void sweep(bool toolkitOnly) {
    // This range text covers the same 65,536 addresses that bareSweep(kBase, 65536, ...) probes.
    const NetworkRange range(QStringLiteral("127.255.0.0-255.255"), QString(), true);
    double toolkit = 0;
    {
        ServiceStack stack(AppSettings::defaults());
        const auto cpuBefore = ResourceMeter::cpuTime();
        const auto started = Clock::now();
        const std::size_t found = stack.discover({range}, 600s);
        toolkit = seconds(Clock::now() - started);
        std::printf("sweep /16 refused, toolkit: %.2f s, cpu %.2f s (%zu found)\n", toolkit,
                    (ResourceMeter::cpuTime() - cpuBefore).count(), found);
    }
    if (toolkitOnly) return;
    const auto cpuBefore = ResourceMeter::cpuTime();
    // The bare sweep gets 10 s per connection. Addresses that refuse end long before that.
    const auto bare = bareSweep(kBase, 65536, kInFlight, 10s);
    std::printf("sweep /16 refused, bare: %.2f s, cpu %.2f s (%lld refused, %lld answered)\n", bare.wall.count(),
                (ResourceMeter::cpuTime() - cpuBefore).count(),
                static_cast<long long>(bare.refused), static_cast<long long>(bare.answered));
    std::printf("sweep ratio toolkit/bare: %.2f\n", toolkit / bare.wall.count());
}

void found(const std::vector<std::string>& families) {
    Json devices = Json::array();
    for (int i = 0; i < 1000; ++i) {
        const std::uint32_t address = kBase + 1 + static_cast<std::uint32_t>(i) * 65;  // never .0 nor .255
        // Families go round-robin. With the five default ones, i = 7 takes families[2], "avalon";
        // with one family, every device shares it.
        devices.push_back({{"family", families[static_cast<std::size_t>(i) % families.size()]},
                           {"address", addressText(address).toStdString()}});
    }
    SimulatorProcess simulator;
    simulator.start({{"devices", devices}}, 2);

    ServiceStack stack(admitEverything(AppSettings::defaults()));
    // The heap is trimmed and the peak reset after the simulator and stack are up, so peak RSS
    // mostly reflects the discovery. rssBefore is printed beside it as the baseline.
    ResourceMeter::trimHeap();
    ResourceMeter::resetPeak();
    const auto rssBefore = ResourceMeter::rssKiB();
    const auto cpuBefore = ResourceMeter::cpuTime();
    std::size_t count = 0;
    int peakDescriptors = 0;
    const auto started = Clock::now();
    {
        // The sampler is scoped to this block, so it samples only while discover runs. Its peak is
        // read before it is destroyed.
        DescriptorSampler sampler;
        count = stack.discover({NetworkRange(QStringLiteral("127.255.0.0-255.255"), QString(), true)}, 600s);
        peakDescriptors = sampler.peak();
    }
    const double wall = seconds(Clock::now() - started);
    std::printf("found /16 with 1000 miners, wall: %.2f s\n", wall);
    std::printf("found /16 with 1000 miners, cpu: %.2f s\n", (ResourceMeter::cpuTime() - cpuBefore).count());
    std::printf("found /16 with 1000 miners, peak rss: %lld KiB (%lld KiB before)\n",
                static_cast<long long>(ResourceMeter::peakRssKiB()), static_cast<long long>(rssBefore));
    std::printf("found /16 with 1000 miners, peak open descriptors: %d\n", peakDescriptors);
    std::printf("found /16 with 1000 miners, miners found: %zu\n", count);
}

void silent(LoopbackListeners::Kind kind, const char* name) {
    const std::uint32_t first = kBase + (128u << 8);  // 127.255.128.0/20
    const int count = 4096;
    LoopbackListeners listeners(first, count, kind);
    AppSettings settings = AppSettings::defaults();
    // Sets the first and fifth time-out values to 1.0 and keeps the other three.
    settings.timeouts = settings.timeouts.copyWith(1.0, std::nullopt, std::nullopt, std::nullopt, 1.0);
    ServiceStack stack(settings);
    const auto started = Clock::now();
    const std::size_t found = stack.discover({NetworkRange(QStringLiteral("127.255.128.0-143.255"), QString(), true)},
                                             600s);
    const double wall = seconds(Clock::now() - started);
    // The ideal wall time if each address costs one 1 s time-out and 256 run at once: 4096 / 256 =
    // 16.0 s. A ratio of 1.000 means no overhead beyond that.
    const double bound = count * 1.0 / kInFlight;
    std::printf("silent /20 %s, wall: %.2f s (%zu found)\n", name, wall, found);
    std::printf("silent /20 %s, ratio to %d x 1 s / %d = %.1f s: %.3f\n", name, count, kInFlight, bound,
                wall / bound);
}

// The largest discovery the miners service takes: 1,048,576 refused addresses.
void cap() {
    ServiceStack stack(AppSettings::defaults());
    ResourceMeter::trimHeap();
    ResourceMeter::resetPeak();
    const auto rssBefore = ResourceMeter::rssKiB();
    const auto cpuBefore = ResourceMeter::cpuTime();
    const auto started = Clock::now();
    const std::size_t found =
        stack.discover({NetworkRange(QStringLiteral("127.240.0.0-255.255.255"), QString(), true)}, 900s);
    std::printf("sweep /12 refused (the address cap), wall: %.2f s, cpu %.2f s (%zu found)\n",
                seconds(Clock::now() - started), (ResourceMeter::cpuTime() - cpuBefore).count(), found);
    std::printf("sweep /12 refused (the address cap), peak rss: %lld KiB (%lld KiB before)\n",
                static_cast<long long>(ResourceMeter::peakRssKiB()), static_cast<long long>(rssBefore));
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // Line buffering flushes each figure as soon as it is printed, even when stdout is a pipe or
    // file.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);  // one line per figure, as it comes
    const std::string which = argc > 1 ? argv[1] : "all";
    try {
        if (which == "sweep" || which == "all") sweep(false);
        if (which == "sweep-toolkit") sweep(true);
        // "all" runs sweep, found with all five families, then silent. cap runs only when named.
        if (which == "found" || which == "all") found({"quorrel", "antminer", "avalon", "whatsminer", "cgminer"});
        // One family only: "found-quorrel" and so on.
        if (which.rfind("found-", 0) == 0) found({which.substr(6)});
        if (which == "cap") cap();
        if (which == "silent" || which == "all") {
            silent(LoopbackListeners::Kind::blackHole, "black holes (detection time-out)");
            silent(LoopbackListeners::Kind::silent, "accepting, silent (receive time-out)");
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_discovery: %s\n", e.what());
        return 1;
    }
    return 0;
}
