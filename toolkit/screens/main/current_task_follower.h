#pragma once

#include <QObject>

#include <functional>
#include <memory>

#include "toolkit_services/services/miners_task_service/queued_task.h"
#include "toolkit_services/util/stream_subscription.h"

class MinersTaskService;

// Follows the task service's current task (starting from its current value)
// and the progress stream of the task a filter accepts: onTask runs with the
// accepted task or null at every change, onProgress with each progress value
// of the accepted task (0.0 first). Ends both subscriptions with its parent.
class CurrentTaskFollower : public QObject {
    Q_OBJECT
public:
    using Filter = std::function<bool(const TaskBase& task)>;

    CurrentTaskFollower(std::shared_ptr<MinersTaskService> service, Filter accept,
                        std::function<void(const std::shared_ptr<TaskBase>&)> onTask,
                        std::function<void(double)> onProgress, QObject* parent);
    ~CurrentTaskFollower() override;

    const std::shared_ptr<TaskBase>& followed() const { return _followed; }

private:
    void follow(const std::shared_ptr<QueuedTask>& queued);

    Filter _accept;
    std::function<void(const std::shared_ptr<TaskBase>&)> _onTask;
    std::function<void(double)> _onProgress;
    std::shared_ptr<TaskBase> _followed;
    StreamSubscription _progressSubscription;
    StreamSubscription _currentSubscription;
};
