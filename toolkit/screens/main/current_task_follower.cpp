/*
 * Turns the task service's current-task stream into onTask and onProgress calls for the accepted
 * task. The constructor follows the present value and then each new one, and follow swaps the
 * progress subscription whenever the followed task changes. With Hold::untilFinished, held keeps a
 * list of accepted, unfinished tasks, so a null or rejected current task falls back to the last
 * one still running.
 */
#include "toolkit/screens/main/current_task_follower.h"

#include <vector>

#include "toolkit_services/services/miners_task_service/miners_task_service.h"

CurrentTaskFollower::CurrentTaskFollower(std::shared_ptr<MinersTaskService> service, Filter accept,
                                         std::function<void(const std::shared_ptr<TaskBase>&)> onTask,
                                         std::function<void(double)> onProgress, QObject* parent, Hold hold)
    : QObject(parent),
      _hold(hold),
      _accept(std::move(accept)),
      _onTask(std::move(onTask)),
      _onProgress(std::move(onProgress)) {
    // Without a service, onTask still runs once with null, so the caller starts from an empty
    // state.
    if (!service) {
        follow(nullptr);
        return;
    }
    follow(service->currentTask());
    _currentSubscription =
        service->currentTaskStream().listen([this](const std::shared_ptr<QueuedTask>& queued) { follow(queued); });
}

CurrentTaskFollower::~CurrentTaskFollower() {
    _currentSubscription.cancel();
    _progressSubscription.cancel();
}

void CurrentTaskFollower::follow(const std::shared_ptr<QueuedTask>& queued) {
    std::shared_ptr<TaskBase> task = queued ? queued->task : nullptr;
    if (task && _accept && !_accept(*task)) task = nullptr;
    // Computed before held replaces the task: a task taken back from the held list is already
    // running, so its first progress call uses the stream's present value instead of 0.0.
    const bool resumed = _hold == Hold::untilFinished && !task;
    if (_hold == Hold::untilFinished) task = held(std::move(task));
    // The same task again keeps its live progress subscription and sends no repeated onTask.
    if (task && task == _followed) return;
    _progressSubscription.cancel();
    _followed = task;
    if (_onTask) _onTask(_followed);
    if (!_followed) return;
    if (_onProgress) _onProgress(resumed ? _followed->progressStream().value() : 0.0);
    _progressSubscription = _followed->progressStream().listen([this](const double& value) {
        if (_onProgress) _onProgress(value);
    });
}

std::shared_ptr<TaskBase> CurrentTaskFollower::held(std::shared_ptr<TaskBase> current) {
    // Every task's run ends with a new current task (or none): a finished
    // task is dropped at the latest then.
    std::erase_if(_unfinished, [](const std::shared_ptr<TaskBase>& t) { return t->finished().has_value(); });
    if (current) {
        std::erase(_unfinished, current);
        if (!current->finished()) _unfinished.push_back(current);
        return current;
    }
    // A null current task gives the most recently current unfinished task, or null when none
    // remain.
    return _unfinished.empty() ? nullptr : _unfinished.back();
}
