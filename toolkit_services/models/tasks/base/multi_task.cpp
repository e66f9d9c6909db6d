/*
 * Runs a list of sub-tasks as one task, where each iteration index runs that same index of every
 * sub-task in list order through their untyped entry points. A chained sub-task gets the previous
 * step's result as its parameter instead of its own. The constructor checks the list and chain
 * indexes, announces every sub-task and subscribes to each one's progress stream, so the combined
 * progress is recomputed whenever any of them reports. Steps an iteration never runs are added to
 * a skip counter, and the first step error becomes the iteration's failure.
 */
#include "toolkit_services/models/tasks/base/multi_task.h"

#include <QStringList>

#include <stdexcept>

#include "toolkit_services/models/tasks/base/notifiable_task_base.h"

namespace {

// Throws std::invalid_argument for an empty list or any null entry; otherwise it returns the same
// list so it can be looped over inline.
const std::vector<std::shared_ptr<TaskBase>>& checkedTasks(
    const std::vector<std::shared_ptr<TaskBase>>& tasks) {
    if (tasks.empty()) throw std::invalid_argument("A multi-task needs at least one task");
    for (const auto& task : tasks) {
        if (!task) throw std::invalid_argument("A multi-task can not hold a null task");
    }
    return tasks;
}

// Sub-tasks named "A" and "B" give "A, B".
QString joinedName(const std::vector<std::shared_ptr<TaskBase>>& tasks) {
    QStringList names;
    for (const auto& task : checkedTasks(tasks)) names.append(task->name());
    return names.join(QStringLiteral(", "));
}

}  // namespace

// Priority, iteration count and parallel limit all come from the first sub-task; _chainingTasks
// starts with one false flag per sub-task.
MultiTask::MultiTask(std::vector<std::shared_ptr<TaskBase>> tasks, const std::vector<int>& chainTaskIndexes)
    : TypedTask(joinedName(tasks), tasks.front()->priority(), tasks.front()->iterationsCount(),
           tasks.front()->parallelExecutionsLimit()),
      _tasks(std::move(tasks)),
      _chainingTasks(_tasks.size(), false) {
    // Duplicate indexes just set the same flag again; marking index 0 stops every iteration at
    // once, since step 0 never has a previous result.
    for (int index : chainTaskIndexes) {
        if (index < 0 || static_cast<std::size_t>(index) >= _tasks.size()) {
            throw std::invalid_argument("Chained task index " + std::to_string(index) +
                                        " is outside the task list");
        }
        _chainingTasks[static_cast<std::size_t>(index)] = true;
    }
    // The sub-tasks are never started, so this is where their announcement hooks run.
    for (const auto& task : _tasks) task->announce();
    // Each callback ignores the reported value and recomputes progress from all sub-tasks'
    // counters; dispose() cancels these before the multi-task goes away.
    for (const auto& task : _tasks) {
        _progressSubscriptions.push_back(
            task->progressStream().listen([this](double) { updateTaskProgress(); }));
    }
}

MultiTask::~MultiTask() = default;

bool MultiTask::isChained(int taskIndex) const {
    return taskIndex >= 0 && static_cast<std::size_t>(taskIndex) < _chainingTasks.size() &&
           _chainingTasks[static_cast<std::size_t>(taskIndex)];
}

// Three sub-tasks with the second chained: if step 0 fails, previous is reset, the loop breaks at
// step 1, reached is 1 and 2 steps are counted as skipped.
QCoro::Task<void> MultiTask::iterate(int index, std::monostate) {
    auto self = shared_from_this();
    const int count = static_cast<int>(_tasks.size());
    std::any previous;
    std::exception_ptr firstError;
    std::exception_ptr paramError;
    int reached = 0;
    for (int k = 0; k < count; ++k) {
        const auto task = _tasks[static_cast<std::size_t>(k)];
        const bool chained = _chainingTasks[static_cast<std::size_t>(k)];
        // A chained step stops the iteration when the previous result is empty (failed, or a
        // result that is nothing); later steps, chained or not, do not run.
        if (chained && !previous.has_value()) break;
        std::any param;
        if (chained) {
            param = previous;
        } else {
            // A parameter exception ends the iteration and is reported in place of any step error.
            try {
                param = task->getIterationParamAny(index);
            } catch (...) {
                paramError = std::current_exception();
                break;
            }
        }
        ++reached;
        co_await task->processIterationAny(index, std::move(param));
        // Errors are read back from the sub-task, because its processIterationAny records them
        // instead of throwing.
        if (auto error = task->iterationError(index)) {
            // Only the first step error is kept, but later unchained steps still run.
            if (!firstError) firstError = error;
            previous.reset();
        } else {
            previous = task->iterationResultAny(index);
        }
    }
    if (reached < count) {
        // The steps this iteration will not run count as done for the progress.
        _skippedSteps += count - reached;
        updateTaskProgress();
    }
    // Going through failIteration makes this task's processIteration record the error for this
    // index instead of a result.
    if (paramError) {
        failIteration(index, paramError);
    } else if (firstError) {
        failIteration(index, firstError);
    }
}

// Sub-tasks whose steps were skipped may lack times, since only beginIteration and a full
// endIteration count set them; filling them in lets their status read completed.
void MultiTask::createResultFromIterations(std::vector<std::monostate>) {
    for (const auto& task : _tasks) {
        if (!task->started()) task->setStarted(Clock::now());
        if (!task->finished()) task->setFinished(Clock::now());
    }
    // An aborted run posts nothing.
    if (isAborted()) return;
    // Each notifiable sub-task posts its own result card, because sub-tasks never pass through
    // start() and its onStartSucceeded hook.
    for (const auto& task : _tasks) {
        auto notifiable = std::dynamic_pointer_cast<NotifiableTaskBase>(task);
        if (notifiable && !notifiable->quiet()) notifiable->postResultNotification();
    }
}

// Two sub-tasks of 5 iterations give a total of 10; with 3 and 4 completed and 1 skipped step,
// 8/10 = 0.8 is published.
void MultiTask::updateTaskProgress() {
    if (_tasks.empty()) return;
    const long long total = static_cast<long long>(_tasks.size()) * _tasks.front()->iterationsCount();
    if (total == 0) return;
    long long done = _skippedSteps;
    for (const auto& task : _tasks) done += task->completedIterations();
    _progress.add(static_cast<double>(done) / static_cast<double>(total));
}

// Sub-tasks are disposed before the subscriptions to their progress are cancelled, then this
// task's own subject and the base progress are closed.
void MultiTask::dispose() {
    for (const auto& task : _tasks) task->dispose();
    for (auto& subscription : _progressSubscriptions) subscription.cancel();
    _progress.close();
    TaskBase::dispose();
}
