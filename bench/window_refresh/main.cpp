// The real window, offscreen, over simulated miners of the five families
// (served by the simulator as four processes on 127.62.0.0/16): the
// longest main-thread stall of each discovery and each refresh of the
// refresh cycle, while it runs and at its end (from the end of its tasks
// until the table shows the new list), then of two header clicks that sort
// the table; beside each, the most main-thread CPU time that one stall held
// (on a loaded machine a stall also waits for a core), and the most
// descriptors the process held open at once. Run by hand; one line per figure.
// Usage: bench_window_refresh [miners=10000] [refreshes=10] [refreshSeconds=5]
//                             [rediscoverEvery=5] [maxMinutes=20]


#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "bench/bench_support/resource_meter.h"
#include "bench/bench_support/service_stack.h"
#include "bench/bench_support/stall_recorder.h"
#include "bench/bench_support/window_bench.h"
#include "toolkit/app/quorrel_toolkit_app.h"
#include "toolkit/bloc/miners_cubit.h"
#include "toolkit/bloc/state_holders.h"
#include "toolkit/screens/main/main_screen.h"
#include "toolkit/screens/main/miners_list.h"
#include "toolkit/view/component/orderable_table/orderable_header_view.h"
#include "toolkit/view/component/orderable_table/orderable_table.h"
#include "toolkit_services/models/miners/base/miner_field_enum.h"
#include "toolkit_services/models/tasks/implementations/discover_task.h"
#include "toolkit_services/models/tasks/implementations/update_statistics_task.h"
#include "toolkit_services/services/miners_task_service/miners_task_service.h"

namespace {

using namespace std::chrono_literals;
using Json = nlohmann::ordered_json;
using Clock = StallRecorder::Clock;
using TimePoint = Clock::time_point;

// What the table needs after its list is published: layout and paint.
constexpr auto kSettle = 1s;

// One operation of the run: a discovery or a refresh with the tasks that
// followed it before the next one (a rediscovery's unlock), or a header click.
struct Phase {
    const char* kind;
    TimePoint start;
    std::vector<std::shared_ptr<TaskBase>> tasks;
    std::optional<TimePoint> finished;  // header clicks: the click
};

struct Publication {
    TimePoint at;
    std::size_t miners;
};

double millis(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

std::optional<TimePoint> lastFinish(const Phase& phase) {
    if (phase.finished) return phase.finished;
    std::optional<TimePoint> last;
    for (const auto& task : phase.tasks) {
        if (!task->finished()) return std::nullopt;
        if (!last || *task->finished() > *last) last = *task->finished();
    }
    return last;
}

}  // namespace

int main(int argc, char** argv) {
    const auto app = WindowBench::startApplication(argc, argv);
    const int minersWanted = std::max(5, static_cast<int>(WindowBench::argument(argc, argv, 1, 10000)));
    const int refreshesWanted = std::max(1, static_cast<int>(WindowBench::argument(argc, argv, 2, 10)));
    const double refreshSeconds = WindowBench::argument(argc, argv, 3, 5);
    const int rediscoverEvery = static_cast<int>(WindowBench::argument(argc, argv, 4, 5));
    const int maxMinutes = std::max(1, static_cast<int>(WindowBench::argument(argc, argv, 5, 20)));
    try {
        WindowBench bench(minersWanted, refreshSeconds, rediscoverEvery, std::chrono::minutes(maxMinutes + 10));
        auto& holders = bench.holders();

        DescriptorSampler descriptors;
        StallRecorder stalls;
        std::vector<Phase> phases;
        std::vector<Publication> publications;
        auto published = holders.miners()->listen([&](const MinersCubitState& state) {
            publications.push_back({Clock::now(), state.miners.size()});
        });
        stalls.start();

        // The phases are followed from the task service's first current task on.
        StreamSubscription followed;
        std::shared_ptr<TaskBase> lastSeen;
        auto follow = [&](const std::shared_ptr<QueuedTask>& queued) {
            if (!queued || !queued->task || queued->task == lastSeen) return;
            lastSeen = queued->task;
            const auto& task = queued->task;
            const char* kind = task->isTaskOfType<UpdateStatisticsTask>() ? "refresh"
                               : task->isTaskOfType<DiscoverTask>()       ? "discovery"
                                                                          : nullptr;
            if (kind != nullptr || phases.empty()) {
                phases.push_back({kind != nullptr ? kind : "other", Clock::now(), {}, std::nullopt});
            }
            phases.back().tasks.push_back(task);
        };
        bench.open([&] { followed = MinersTaskService::instance()->currentTaskStream().listen(follow); });
        auto* toolkit = &bench.toolkit();

        auto refreshesStarted = [&] {
            return std::count_if(phases.begin(), phases.end(),
                                 [](const Phase& p) { return p.kind == std::string_view("refresh"); });
        };
        const auto deadline = std::chrono::minutes(maxMinutes);
        const auto runStarted = std::chrono::steady_clock::now();
        auto remaining = [&] {
            return std::chrono::duration_cast<std::chrono::seconds>(deadline -
                                                                    (std::chrono::steady_clock::now() - runStarted));
        };
        // The wanted refreshes have all ended once the next one has started.
        if (!ServiceStack::spinUntil([&] { return refreshesStarted() > refreshesWanted; }, remaining())) {
            std::printf("time is up after %lld refreshes\n", static_cast<long long>(refreshesStarted()));
        }
        ServiceStack::spinUntil([] { return false; }, std::chrono::duration_cast<std::chrono::seconds>(kSettle * 2));

        // Two clicks on the header of the hash rate: ascending, then descending.
        auto* table = toolkit->mainScreen()->minersList()->table();
        if (table != nullptr) {
            const int column = table->tableModel()->columnOf(static_cast<int>(MinerFieldEnum::hashrate));
            for (int click = 0; click < 2 && column >= 0; ++click) {
                const std::size_t before = publications.size();
                phases.push_back({"header click", Clock::now(), {}, Clock::now()});
                emit table->header()->sectionClicked(column);
                ServiceStack::spinUntil([&] { return publications.size() > before; }, 60s);
                ServiceStack::spinUntil([] { return false; }, std::chrono::duration_cast<std::chrono::seconds>(kSettle));
            }
        }
        stalls.stop();
        followed.cancel();
        published.cancel();

        const std::size_t listed = holders.miners()->state().miners.size();
        std::printf("window over %zu miners, refresh time %.1f s, rediscovery every %d ticks\n", listed,
                    refreshSeconds, rediscoverEvery);
        rlimit files{};
        ::getrlimit(RLIMIT_NOFILE, &files);
        std::printf("open descriptors at the most: %d (open-files soft limit %llu)\n", descriptors.peak(),
                    static_cast<unsigned long long>(files.rlim_cur));
        struct Longest {
            double running = 0;
            double end = 0;
            double runningCpu = 0;
            double endCpu = 0;
            int count = 0;
        };
        std::map<std::string, Longest> longest;
        for (std::size_t i = 0; i < phases.size(); ++i) {
            const Phase& phase = phases[i];
            const auto finished = lastFinish(phase);
            if (!finished) continue;  // still running at the end of the run
            const TimePoint next = i + 1 < phases.size() ? phases[i + 1].start : Clock::now();
            // The end lasts until the table shows the list of the first publication after it.
            TimePoint endUntil = next;
            for (const auto& publication : publications) {
                if (publication.at >= *finished && publication.miners > 0) {
                    endUntil = std::max(next, publication.at + kSettle);
                    break;
                }
            }
            const double running = stalls.longestEndingIn(phase.start, *finished);
            const double end = stalls.longestEndingIn(*finished, endUntil);
            const double runningCpu = stalls.busiestEndingIn(phase.start, *finished);
            const double endCpu = stalls.busiestEndingIn(*finished, endUntil);
            std::printf("%-12s %2zu: %7.2f s, longest stall while running %6.1f ms (cpu %6.1f), "
                        "at its end %6.1f ms (cpu %6.1f)\n",
                        phase.kind, i, millis(*finished - phase.start) / 1000.0, running, runningCpu, end, endCpu);
            auto& figures = longest[phase.kind];
            figures.running = std::max(figures.running, running);
            figures.end = std::max(figures.end, end);
            figures.runningCpu = std::max(figures.runningCpu, runningCpu);
            figures.endCpu = std::max(figures.endCpu, endCpu);
            ++figures.count;
        }
        for (const auto& [kind, figures] : longest) {
            std::printf("longest over %d %s: while running %.1f ms, at the end %.1f ms; main-thread cpu of one "
                        "stall: while running %.1f ms, at the end %.1f ms\n",
                        figures.count, kind.c_str(), figures.running, figures.end, figures.runningCpu,
                        figures.endCpu);
        }

    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_window_refresh: %s\n", e.what());
        return 1;
    }
    return 0;
}
