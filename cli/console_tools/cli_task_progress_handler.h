#pragma once

#include <QCoroTask>

#include <memory>

#include "cli/console_tools/progress_text.h"
#include "toolkit_services/util/stream_subscription.h"

class MinersTaskService;
struct QueuedTask;
class TaskBase;

// The console view of a command-line run: follows the task service's current
// task, redraws one progress line in place and, when a followed task has
// delivered its result, prints its report (nothing for a failed task).
// Main thread; writes to standard output only.
class CliTaskProgressHandler {
public:
    // Subscribes at once; the console facts are read from standard output
    // unless given.
    explicit CliTaskProgressHandler(std::shared_ptr<MinersTaskService> taskService,
                                    std::optional<ProgressText::Style> style = std::nullopt);
    ~CliTaskProgressHandler();
    CliTaskProgressHandler(const CliTaskProgressHandler&) = delete;
    CliTaskProgressHandler& operator=(const CliTaskProgressHandler&) = delete;

    // No new task is followed; tasks already followed still report.
    void dispose();

    // The report of an ended task.
    static ProgressText::Report reportOf(const TaskBase& task);

private:
    struct State;

    static void handleTask(const std::shared_ptr<State>& state, const std::shared_ptr<QueuedTask>& queued);
    static void handleTaskProgress(const std::shared_ptr<State>& state, double value);
    static QCoro::Task<void> follow(std::shared_ptr<State> state, std::shared_ptr<QueuedTask> queued);

    std::shared_ptr<State> _state;
    StreamSubscription _taskStreamSubscription;
};
