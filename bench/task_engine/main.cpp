// Main-thread cost of the task engine at scale: starting N iterations with a
// limit below 1 (all at once) or a limit L, and per-iteration progress reports.
// Usage: bench_task_engine [starts=40000] [reported=10000] [reportsEach=2] [limit=256]

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "toolkit_services/models/tasks/base/notifiable_task.h"
#include "toolkit_services/util/completer.h"

namespace {

// Iterations that wait for one shared gate.
class GatedTask : public NotifiableTask<void, int, int> {
public:
    // limit goes to the base class unchanged. starts() passes 0 first and then the command-line
    // limit, while reports() always passes 0.
    GatedTask(int count, int limit) : TypedTask(count, true, QStringLiteral("Bench"), true, limit) {}

    // Each iteration's parameter is just its index.
    int getIterationParam(int index) override { return index; }
    // Each iteration suspends on the same gate, so none of them can finish before main calls
    // gate.complete().
    QCoro::Task<int> iterate(int index, int) override { return waitFor(gate, index); }
    // Results are dropped: the bench times only starting, progress and completion.
    void createResultFromIterations(std::vector<int>) override {}

    Completer<void> gate;
    int started = 0;

private:
    // A coroutine copies by-value parameters into its frame, so the gate and index here do not
    // refer back into the task object.
    static QCoro::Task<int> waitFor(Completer<void> gate, int index) {
        co_await gate.future();
        co_return index;
    }
};

struct Run {
    bool done = false;
};

// The task's shared_ptr is held in the coroutine frame, so the task stays alive until start()
// finishes.
QCoro::Task<void> runToEnd(std::shared_ptr<GatedTask> task, std::shared_ptr<Run> run) {
    // Any failure of start() is swallowed and done is still set. The printout therefore shows only
    // whether start() returned.
    try {
        co_await task->start();
    } catch (...) {
    }
    run->done = true;
}

double ms(const QElapsedTimer& timer) { return static_cast<double>(timer.nsecsElapsed()) / 1e6; }

void starts(int count, int limit) {
    auto task = TaskBase::create<GatedTask>(count, limit);
    auto run = std::make_shared<Run>();
    QElapsedTimer timer;
    timer.start();
    // A QCoro task runs at once up to its first suspension, so startMs is the main-thread time
    // start() spends launching iterations before they all wait on the gate.
    auto running = runToEnd(task, run);
    const double startMs = ms(timer);
    timer.restart();
    // No event loop runs between complete() and the printout. "completed" therefore means every
    // iteration resumed and start() returned inside this call.
    task->gate.complete();
    const double endMs = ms(timer);
    std::printf("%6d iterations, limit %4d: start %9.1f ms, end %9.1f ms, %s\n", count, limit, startMs, endMs,
                run->done ? "completed" : "NOT COMPLETED");
}

void reports(int count, int each) {
    auto task = TaskBase::create<GatedTask>(count, 0);
    auto run = std::make_shared<Run>();
    auto running = runToEnd(task, run);
    QElapsedTimer timer;
    timer.start();
    for (int r = 1; r <= each; ++r) {
        // Progress step r of each is r / (each + 1): with each = 2 that is 1/3 and then 2/3, so no
        // iteration reaches 1. There are count * each calls in all.
        for (int i = 0; i < count; ++i) task->setIterationProgress(i, static_cast<double>(r) / (each + 1));
    }
    const double reportMs = ms(timer);
    task->gate.complete();
    std::printf("%6d iterations x %d reports: %9.1f ms (%.2f us per report), detailed progress %.6f\n", count, each,
                reportMs, reportMs * 1000.0 / (static_cast<double>(count) * each), task->detailedProgress().value());
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // atoi gives 0 for text that is not a number, and these values are not clamped.
    const int startCount = argc > 1 ? std::atoi(argv[1]) : 40000;
    const int reportCount = argc > 2 ? std::atoi(argv[2]) : 10000;
    const int reportsEach = argc > 3 ? std::atoi(argv[3]) : 2;
    const int limit = argc > 4 ? std::atoi(argv[4]) : 256;
    // The same count runs first with limit 0 and then with the given limit, so the two lines
    // compare directly.
    starts(startCount, 0);
    starts(startCount, limit);
    reports(reportCount, reportsEach);
    return 0;
}
