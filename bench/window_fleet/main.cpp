// The real window, offscreen, over a fleet of simulated miners of the five
// families. Figures, one line each:
// - the main-thread time of one plain copy of every listed miner;
// - the longest main-thread stall at the end of the first discovery and of
//   each refresh (from the end of its task until the table shows the list);
// - with the refresh cycle stopped: header clicks (from the click to the new
//   order painted, when the header showed the clicked column's arrow, and the
//   longest stall meanwhile), then hiding, showing and moving a column;
// - a clean "Re-scan network" clicked in the middle of a refresh: the stall
//   at the click, at the end of the overtaken refresh and at the end of the
//   discovery;
// - the peak resident set.
// Run by hand.
// Usage: bench_window_fleet [miners=10000] [refreshes=3] [refreshSeconds=5]
//                           [block=95 (the devices stand on 127.<block>.0.0/16)]
//                           [maxMinutes=30]

#include <QAbstractButton>
#include <QScrollBar>
#include <QTest>

#include <time.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bench/bench_support/resource_meter.h"
#include "bench/bench_support/service_stack.h"
#include "bench/bench_support/stall_recorder.h"
#include "bench/bench_support/window_bench.h"
#include "toolkit/app/quorrel_toolkit_app.h"
#include "toolkit/bloc/miners_cubit.h"
#include "toolkit/bloc/orderable_miner.h"
#include "toolkit/bloc/state_holders.h"
#include "toolkit/screens/main/main_screen.h"
#include "toolkit/screens/main/miners_list.h"
#include "toolkit/view/component/orderable_table/orderable_header_view.h"
#include "toolkit/view/component/orderable_table/orderable_table.h"
#include "toolkit_services/models/miners/base/miner_field_enum.h"
#include "toolkit_services/models/tasks/implementations/discover_task.h"
#include "toolkit_services/models/tasks/implementations/update_statistics_task.h"
#include "toolkit_services/services/miners_task_service/miners_task_service.h"
#include "toolkit_services/services/settings_service/settings_service.h"

namespace {

using namespace std::chrono_literals;
using Clock = StallRecorder::Clock;
using TimePoint = Clock::time_point;

// What the table needs after its list is published: layout and paint.
constexpr auto kSettle = 1s;

double millis(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double threadCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

struct Publication {
    TimePoint at;
    std::size_t miners;
};

// A refresh or a discovery, from its start to the end of its task.
struct Phase {
    std::string kind;
    TimePoint start;
    std::shared_ptr<TaskBase> task;
};

class FleetRun {
public:
    FleetRun(WindowBench& bench, StallRecorder& stalls) : _bench(bench), _stalls(stalls) {}

    void follow(const std::shared_ptr<QueuedTask>& queued) {
        if (!queued || !queued->task || queued->task == _lastSeen) return;
        _lastSeen = queued->task;
        const auto& task = queued->task;
        if (task->isTaskOfType<UpdateStatisticsTask>()) _phases.push_back({"refresh", Clock::now(), task});
        if (task->isTaskOfType<DiscoverTask>()) _phases.push_back({"discovery", Clock::now(), task});
    }
    void published(const MinersCubitState& state) { _publications.push_back({Clock::now(), state.miners.size()}); }

    const std::vector<Phase>& phases() const { return _phases; }
    MinersCubit& miners() const { return *_bench.holders().miners(); }
    MinersList* list() const { return _bench.toolkit().mainScreen()->minersList(); }
    QWidget& window() const { return _bench.window(); }

    std::size_t ended(const std::string& kind) const {
        return static_cast<std::size_t>(std::count_if(_phases.begin(), _phases.end(), [&](const Phase& p) {
            return p.kind == kind && p.task->finished().has_value();
        }));
    }
    const Phase* last(const std::string& kind) const {
        for (auto it = _phases.rbegin(); it != _phases.rend(); ++it) {
            if (it->kind == kind) return &*it;
        }
        return nullptr;
    }

    // The longest stall (and the most main-thread CPU of one) from the end of
    // a phase's task until the table shows the first non-empty list published
    // after it and has painted it.
    std::pair<double, double> stallAtEnd(const Phase& phase) const {
        if (!phase.task->finished()) return {-1, -1};
        const TimePoint finished = *phase.task->finished();
        TimePoint until = finished + kSettle;
        for (const auto& publication : _publications) {
            if (publication.at >= finished && publication.miners > 0) {
                until = publication.at + kSettle;
                break;
            }
        }
        return {_stalls.longestEndingIn(finished, until), _stalls.busiestEndingIn(finished, until)};
    }

private:
    WindowBench& _bench;
    StallRecorder& _stalls;
    std::shared_ptr<TaskBase> _lastSeen;
    std::vector<Phase> _phases;
    std::vector<Publication> _publications;
};

void setRefreshSeconds(double seconds) {
    auto* settings = SettingsService::instance();
    const AppSettings current = settings->currentSettings();
    settings->saveSettings(current.copyWith(std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                                            current.minersService.copyWith(seconds)));
}

void settle(std::chrono::seconds time = 1s) { ServiceStack::spinUntil([] { return false; }, time); }

struct ClickFigures {
    double toScreenMs = -1;
    double arrowMs = -1;
    double longestStallMs = 0;
    double mainCpuMs = 0;
};

// Clicks the header of a column and waits until the table holds the order the
// miners list published for the comparator the click chose; the time runs from
// the click to the end of the paint that shows it.
ClickFigures clickHeader(FleetRun& run, StallRecorder& stalls, int descriptionIndex) {
    ClickFigures figures;
    OrderableTable* table = run.list()->table();
    if (table == nullptr) return figures;
    auto* model = run.list()->model();
    const int column = model->columnOf(descriptionIndex);
    if (column < 0) return figures;
    auto* header = table->header();
    const auto sortState = [&] {
        return header->model()->headerData(column, Qt::Horizontal, OrderableTableModelBase::SortStateRole).toInt();
    };
    const int stateBefore = sortState();
    const auto& description = model->descriptions()[static_cast<std::size_t>(descriptionIndex)];
    const bool ascending = stateBefore != static_cast<int>(OrderableTableModelBase::SortState::ascending);
    const MinerComparator chosen = ascending ? description.ascComparator : description.descComparator;
    // The section in view, as an operator scrolls to it.
    table->horizontalScrollBar()->setValue(
        std::min(header->sectionPosition(column), table->horizontalScrollBar()->maximum()));
    const QPoint centre(header->sectionViewportPosition(column) + header->sectionSize(column) / 3,
                        header->height() / 2);
    const auto start = Clock::now();
    const double cpuStart = threadCpuMs();
    QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, centre);
    const auto shown = [&] {
        if (figures.arrowMs < 0 && sortState() != stateBefore) figures.arrowMs = millis(Clock::now() - start);
        const MinersCubitState& state = run.miners().state();
        if (state.comparator != chosen || state.miners.empty()) return false;
        const auto& items = model->items();
        if (items.size() != state.miners.size()) return false;
        // The first, middle and last rows hold the published order.
        for (std::size_t i : {std::size_t{0}, items.size() / 2, items.size() - 1}) {
            if (items[i] != state.miners[i]) return false;
        }
        return true;
    };
    if (!ServiceStack::spinUntil(shown, 120s)) return figures;
    table->viewport()->repaint();
    figures.toScreenMs = millis(Clock::now() - start);
    figures.mainCpuMs = threadCpuMs() - cpuStart;
    settle(1s);
    figures.longestStallMs = stalls.longestEndingIn(start, Clock::now());
    return figures;
}

// Publishes a column list through the table's column subject and gives the
// longest stall until it is painted and settled.
double changeColumns(FleetRun& run, StallRecorder& stalls, const ItemConfigurations& columns) {
    OrderableTable* table = run.list()->table();
    if (table == nullptr || !table->settingsStreamController()) return -1;
    const auto start = Clock::now();
    table->settingsStreamController()->add(columns);
    table->viewport()->repaint();
    settle(1s);
    return stalls.longestEndingIn(start, Clock::now());
}

}  // namespace

int main(int argc, char** argv) {
    const auto app = WindowBench::startApplication(argc, argv);
    const int minersWanted = std::max(5, static_cast<int>(WindowBench::argument(argc, argv, 1, 10000)));
    const int refreshesWanted = std::max(1, static_cast<int>(WindowBench::argument(argc, argv, 2, 3)));
    const double refreshSeconds = WindowBench::argument(argc, argv, 3, 5);
    const int block = static_cast<int>(WindowBench::argument(argc, argv, 4, 95));
    const int maxMinutes = std::max(1, static_cast<int>(WindowBench::argument(argc, argv, 5, 30)));
    try {
        ResourceMeter::resetPeak();
        // No timer rediscovery, and a miner is dropped only after many failed refreshes.
        WindowBench bench(minersWanted, refreshSeconds, 100000, std::chrono::minutes(maxMinutes + 10), block);
        StallRecorder stalls;
        FleetRun run(bench, stalls);
        auto published = bench.holders().miners()->listen([&](const MinersCubitState& s) { run.published(s); });
        StreamSubscription followed;
        stalls.start();
        bench.open([&] {
            followed = MinersTaskService::instance()->currentTaskStream().listen(
                [&](const std::shared_ptr<QueuedTask>& queued) { run.follow(queued); });
        });
        const auto runStarted = std::chrono::steady_clock::now();
        auto remaining = [&] {
            const auto left = std::chrono::minutes(maxMinutes) - (std::chrono::steady_clock::now() - runStarted);
            return std::max(1s, std::chrono::duration_cast<std::chrono::seconds>(left));
        };

        // The first discovery and the refreshes.
        if (!ServiceStack::spinUntil([&] { return run.ended("refresh") >= std::size_t(refreshesWanted); },
                                     remaining())) {
            std::printf("time is up after %zu refreshes\n", run.ended("refresh"));
        }
        // The last refresh's end is shown before the settings change (a save
        // reaches every miner) stops the cycle.
        settle(std::chrono::duration_cast<std::chrono::seconds>(kSettle * 2));
        setRefreshSeconds(0);
        ServiceStack::spinUntil(
            [&] {
                return std::all_of(run.phases().begin(), run.phases().end(),
                                   [](const Phase& p) { return p.task->finished().has_value(); });
            },
            remaining());
        settle(2s);
        const std::size_t listed = run.miners().state().miners.size();
        std::printf("window over %zu miners (%d wanted), refresh time %.1f s\n", listed, minersWanted,
                    refreshSeconds);

        {
            const auto miners = run.miners().state().miners;
            const double cpuStart = threadCpuMs();
            std::vector<std::unique_ptr<OrderableMiner>> copies;
            copies.reserve(miners.size());
            for (const auto& miner : miners) copies.push_back(OrderableMiner::copyOf(*miner));
            std::printf("plain copy of the %zu listed miners on the main thread: %.1f ms\n", copies.size(),
                        threadCpuMs() - cpuStart);
        }

        double longestRefreshEnd = 0;
        double longestRefreshEndCpu = 0;
        for (const Phase& phase : run.phases()) {
            const auto [stall, cpu] = run.stallAtEnd(phase);
            if (stall < 0) continue;
            std::printf("%-9s: %7.2f s, longest stall at its end %6.1f ms (cpu %6.1f)\n", phase.kind.c_str(),
                        millis(*phase.task->finished() - phase.start) / 1000.0, stall, cpu);
            if (phase.kind == "refresh") {
                longestRefreshEnd = std::max(longestRefreshEnd, stall);
                longestRefreshEndCpu = std::max(longestRefreshEndCpu, cpu);
            }
        }
        std::printf("longest stall at a refresh's end: %.1f ms (cpu %.1f)\n", longestRefreshEnd,
                    longestRefreshEndCpu);

        // Header clicks: hash rate ascending and descending, model, IP ascending.
        struct Click {
            const char* name;
            int description;
        };
        const int hashrate = static_cast<int>(MinerFieldEnum::hashrate);
        const int model = static_cast<int>(MinerFieldEnum::model);
        const int pool1 = static_cast<int>(MinerFieldEnum::pool1ulr);
        for (const Click& click : {Click{"Hashrate", hashrate}, Click{"Hashrate", hashrate}, Click{"Model", model},
                                   Click{"Pool 1 Url", pool1}, Click{"IP", 1}}) {
            const ClickFigures f = clickHeader(run, stalls, click.description);
            std::printf("header click on %-10s: new order on screen after %7.1f ms (main-thread cpu %6.1f ms), "
                        "arrow after %6.1f ms, longest stall %6.1f ms\n",
                        click.name, f.toScreenMs, f.mainCpuMs, f.arrowMs, f.longestStallMs);
        }

        // Hiding, showing and moving a column.
        if (OrderableTable* table = run.list()->table(); table != nullptr && table->settingsStreamController()) {
            ItemConfigurations columns = table->settingsStreamController()->value();
            auto it = std::find_if(columns.begin(), columns.end(),
                                   [&](const ItemConfiguration& c) { return c.configurationIndex == model; });
            if (it != columns.end()) {
                it->isVisible = false;
                std::printf("hiding a column: longest stall %.1f ms\n", changeColumns(run, stalls, columns));
                it->isVisible = true;
                std::printf("showing a column: longest stall %.1f ms\n", changeColumns(run, stalls, columns));
                std::rotate(columns.begin(), columns.begin() + 1, columns.begin() + 4);
                std::printf("moving a column: longest stall %.1f ms\n", changeColumns(run, stalls, columns));
            }
        }

        // A clean re-scan clicked in the middle of a refresh.
        auto* rescan = run.window().findChild<QAbstractButton*>(QStringLiteral("rescanButton"));
        if (rescan == nullptr) throw std::runtime_error("no rescanButton");
        const std::size_t refreshesBefore = run.phases().size();
        setRefreshSeconds(refreshSeconds);
        ServiceStack::spinUntil(
            [&] {
                if (run.phases().size() <= refreshesBefore) return false;
                const auto& task = run.phases().back().task;
                return !task->finished() && task->progress().value() >= 0.3;
            },
            remaining());
        std::optional<Phase> overtaken;
        if (const Phase* refresh = run.last("refresh")) overtaken = *refresh;
        const auto clicked = Clock::now();
        rescan->click();
        settle(1s);
        const double atClick = stalls.longestEndingIn(clicked, Clock::now());
        ServiceStack::spinUntil(
            [&] {
                const Phase* discovery = run.last("discovery");
                return discovery != nullptr && discovery->start >= clicked && discovery->task->finished() &&
                       run.miners().state().miners.size() * 10 >= listed * 9;
            },
            remaining());
        settle(2s);
        std::printf("re-scan: longest stall at the click %.1f ms\n", atClick);
        if (overtaken) ServiceStack::spinUntil([&] { return overtaken->task->finished().has_value(); }, remaining());
        if (overtaken && overtaken->task->finished() && *overtaken->task->finished() >= clicked) {
            const TimePoint end = *overtaken->task->finished();
            std::printf("re-scan: longest stall at the overtaken refresh's end %.1f ms (cpu %.1f)\n",
                        stalls.longestEndingIn(end, end + kSettle), stalls.busiestEndingIn(end, end + kSettle));
        }
        if (const Phase* discovery = run.last("discovery"); discovery != nullptr && discovery->start >= clicked) {
            const auto [stall, cpu] = run.stallAtEnd(*discovery);
            std::printf("re-scan: discovery %.2f s, longest stall at its end %.1f ms (cpu %.1f), %zu listed\n",
                        discovery->task->finished() ? millis(*discovery->task->finished() - discovery->start) / 1000
                                                    : -1.0,
                        stall, cpu, run.miners().state().miners.size());
        }
        std::printf("longest stall from the click to the table refilled: %.1f ms\n",
                    stalls.longestEndingIn(clicked, Clock::now()));
        stalls.stop();
        followed.cancel();
        published.cancel();
        std::printf("peak resident set: %.1f MB\n", static_cast<double>(ResourceMeter::peakRssKiB()) / 1024.0);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_window_fleet: %s\n", e.what());
        return 1;
    }
    return 0;
}
