/*
 * Follows the task service's stream of current tasks and draws each one on the console. The
 * constructor subscribes through a weak reference to the shared State. Each queued task goes to a
 * detached follow coroutine, which listens to the task's progress stream and redraws one line per
 * value. It then awaits the task's completer and prints the report from reportOf only if that
 * future did not throw. State holds the service weakly plus the console style resolved once, and
 * every followed task shares it.
 */
#include "cli/console_tools/cli_task_progress_handler.h"

#include <QCoroTask>

#include "cli/console_tools/console.h"
#include "toolkit_services/exceptions/descriptor_limit_exception.h"
#include "toolkit_services/exceptions/error_text.h"
#include "toolkit_services/models/tasks/base/miners_task/miners_task_base.h"
#include "toolkit_services/models/tasks/base/multi_task.h"
#include "toolkit_services/models/tasks/implementations/discover_task.h"
#include "toolkit_services/services/miners_task_service/miners_task_service.h"
#include "toolkit_services/util/detach.h"

namespace {

// The task itself or, in a chain, its discovery: a chain's steps are the
// discovery's addresses.
const DiscoverTask* discoveryOf(const TaskBase& task) {
    // For a composite task, the first part that is a DiscoverTask is returned. Otherwise the task
    // itself is cast, which gives null when it is no discovery.
    if (const auto* tasks = task.compositeTasks()) {
        for (const auto& part : *tasks) {
            if (const auto* discovery = dynamic_cast<const DiscoverTask*>(part.get())) return discovery;
        }
    }
    return dynamic_cast<const DiscoverTask*>(&task);
}

}  // namespace

// Held by shared_ptr because each follow coroutine keeps its own copy, so a task still being
// followed can draw and report after the handler is destroyed.
struct CliTaskProgressHandler::State {
    std::weak_ptr<MinersTaskService> taskService;
    ProgressText::Style style;
};

CliTaskProgressHandler::CliTaskProgressHandler(std::shared_ptr<MinersTaskService> taskService,
                                               std::optional<ProgressText::Style> style)
    : _state(std::make_shared<State>()) {
    _state->taskService = taskService;
    // The listener keeps only a weak reference, so an event arriving after the handler and its
    // State are gone is dropped instead of keeping State alive.
    std::weak_ptr<State> weak = _state;
    _taskStreamSubscription = taskService->currentTaskStream().listen([weak](const std::shared_ptr<QueuedTask>& queued) {
        if (auto state = weak.lock()) handleTask(state, queued);
    });
    // With no style given, the width and colour support are read from the console once here and
    // used for every later line and report.
    _state->style = style ? *style : ProgressText::Style{.columns = Console::columns(), .colors = Console::supportsColors()};
}

CliTaskProgressHandler::~CliTaskProgressHandler() { dispose(); }

// Cancels only the task-stream subscription. Each follow coroutine cancels its own progress
// subscription when its task completes.
void CliTaskProgressHandler::dispose() { _taskStreamSubscription.cancel(); }

void CliTaskProgressHandler::handleTask(const std::shared_ptr<State>& state, const std::shared_ptr<QueuedTask>& queued) {
    if (!queued || !queued->task) return;
    // Detached so the stream listener returns at once, while follow runs until the task's
    // completer resolves.
    detach(follow(state, queued), QStringLiteral("Following a task"));
}

QCoro::Task<void> CliTaskProgressHandler::follow(std::shared_ptr<State> state, std::shared_ptr<QueuedTask> queued) {
    const std::shared_ptr<TaskBase> task = queued->task;
    // Any exception thrown while drawing is swallowed inside the listener, so a failing write
    // cannot escape into the progress stream's delivery.
    StreamSubscription progress = task->progressStream().listen([state](const double& value) {
        try {
            handleTaskProgress(state, value);
        } catch (...) {
        }
    });
    bool succeeded = true;
    try {
        // A throwing future marks the task as failed, and then no report is printed.
        co_await queued->completer.future();
    } catch (...) {
        succeeded = false;
    }
    // Cancelled before the report is written, so no progress line can be drawn over or after it.
    progress.cancel();
    if (succeeded) Console::write(ProgressText::report(reportOf(*task), state->style));
}

void CliTaskProgressHandler::handleTaskProgress(const std::shared_ptr<State>& state, double value) {
    // The line always shows the service's current task, read at this moment. If the service is
    // gone or has no current task, nothing is drawn.
    const auto service = state->taskService.lock();
    const std::shared_ptr<QueuedTask> current = service ? service->currentTask() : nullptr;
    if (!current || !current->task) return;
    const TaskBase& task = *current->task;
    double fraction = value;
    if (dynamic_cast<const MultiTask*>(&task) != nullptr) {
        // A MultiTask's bar follows its iterations rather than the emitted value, e.g. 3 of 8
        // gives 0.375. The max with 1 turns a count of 0 into 0/1 = 0 instead of dividing by zero.
        fraction = static_cast<double>(task.completedIterations()) / std::max(task.iterationsCount(), 1);
    }
    Console::write(ProgressText::line(task.name(), task.completedIterations(), task.iterationsCount(), fraction,
                                      state->style));
}

ProgressText::Report CliTaskProgressHandler::reportOf(const TaskBase& task) {
    ProgressText::Report report{.taskName = task.name(),
                                .duration = task.duration(),
                                .successes = task.iterationResultsCount(),
                                .errors = static_cast<int>(task.iterationErrors().size())};
    if (task.isTaskOfType<DiscoverTask>()) {
        // Most addresses of a scan hold no miner: only those that could not be
        // probed for lack of descriptors are listed, as the devices there are
        // not known to be absent.
        const DiscoverTask* discovery = discoveryOf(task);
        for (const auto& [index, error] : task.iterationErrors()) {
            if (!DescriptorLimitException::isCauseOf(error)) continue;
            // An error's index names a discovery address when it falls inside ips(). Otherwise it
            // becomes a 1-based step number, e.g. index 4 gives "5".
            const bool known = discovery && index >= 0 && static_cast<std::size_t>(index) < discovery->ips().size();
            report.errorLines.emplace_back(known ? discovery->ips()[static_cast<std::size_t>(index)]
                                                 : QString::number(index + 1),
                                           errorText(error));
        }
        return report;
    }
    const auto* minersTask = dynamic_cast<const MinersTaskBase*>(&task);
    for (const auto& [index, error] : task.iterationErrors()) {
        // Other tasks label an error by the address getIpByIteration gives for that iteration,
        // falling back to the 1-based step number.
        std::optional<QString> label = minersTask ? minersTask->getIpByIteration(index) : std::nullopt;
        report.errorLines.emplace_back(label.value_or(QString::number(index + 1)), errorText(error));
    }
    return report;
}
