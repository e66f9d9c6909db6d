#pragma once

#include <memory>
#include <variant>
#include <vector>

#include "toolkit_services/models/tasks/base/task.h"
#include "toolkit_services/util/stream_subject.h"
#include "toolkit_services/util/stream_subscription.h"

// Runs several tasks iteration by iteration: iteration i runs iteration i of
// each sub-task in order. A chained sub-task takes the previous sub-task's
// result for the same iteration as its parameter, and does not run when that
// result is nothing. Name: the sub-tasks' names joined with ", "; count,
// priority and limit: the first sub-task's. The sub-tasks are never started
// themselves; the multi-task owns them.
class MultiTask : public Task<void, std::monostate, void> {
public:
    // Throws std::invalid_argument for an empty list, a null task or a chain
    // index outside the list.
    explicit MultiTask(std::vector<std::shared_ptr<TaskBase>> tasks,
                       const std::vector<int>& chainTaskIndexes = {});
    ~MultiTask() override;

    const std::vector<std::shared_ptr<TaskBase>>& tasks() const { return _tasks; }
    bool isChained(int taskIndex) const;

    StreamSubject<double>& progressStream() override { return _progress; }
    const std::vector<std::shared_ptr<TaskBase>>* compositeTasks() const override { return &_tasks; }

    std::monostate getIterationParam(int) override { return {}; }
    QCoro::Task<void> iterate(int index, std::monostate) override;
    void createResultFromIterations(std::vector<std::monostate>) override;

    void dispose() override;

private:
    void updateTaskProgress();

    std::vector<std::shared_ptr<TaskBase>> _tasks;
    std::vector<bool> _chainingTasks;
    // Sub-task steps that an ended iteration will never run.
    int _skippedSteps = 0;
    StreamSubject<double> _progress{0.0};
    std::vector<StreamSubscription> _progressSubscriptions;
};
