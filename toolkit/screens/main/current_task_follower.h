#pragma once

#include <QObject>

#include <functional>
#include <memory>
#include <vector>

#include "toolkit_services/services/miners_task_service/queued_task.h"
#include "toolkit_services/util/stream_subscription.h"

class MinersTaskService;

// Follows the task service's current task (starting from its current value)
// and the progress stream of the task a filter accepts: onTask runs with the
// accepted task or null at every change, onProgress with each progress value
// of the accepted task (0.0 first). Ends both subscriptions with its parent.
//
// With Hold::untilFinished an accepted task stays followed after another
// task (or none) became current, for as long as it has not finished; of
// several such tasks the one that was current last. A task taken up again
// this way shows its progress from its current value.
class CurrentTaskFollower : public QObject {
    Q_OBJECT
public:
    using Filter = std::function<bool(const TaskBase& task)>;
    enum class Hold { whileCurrent, untilFinished };

    CurrentTaskFollower(std::shared_ptr<MinersTaskService> service, Filter accept,
                        std::function<void(const std::shared_ptr<TaskBase>&)> onTask,
                        std::function<void(double)> onProgress, QObject* parent,
                        Hold hold = Hold::whileCurrent);
    ~CurrentTaskFollower() override;

    const std::shared_ptr<TaskBase>& followed() const { return _followed; }

private:
    void follow(const std::shared_ptr<QueuedTask>& queued);
    // The task to follow when `current` is the accepted current task or null.
    std::shared_ptr<TaskBase> held(std::shared_ptr<TaskBase> current);

    Hold _hold;
    // Accepted tasks that were current and have not finished, the last current one last.
    std::vector<std::shared_ptr<TaskBase>> _unfinished;
    Filter _accept;
    std::function<void(const std::shared_ptr<TaskBase>&)> _onTask;
    std::function<void(double)> _onProgress;
    std::shared_ptr<TaskBase> _followed;
    StreamSubscription _progressSubscription;
    StreamSubscription _currentSubscription;
};
