#pragma once

#include <memory>

#include "toolkit/services/ui_notificator/information_notification_renderer.h"
#include "toolkit_services/util/stream_subscription.h"

class NotifiableTaskBase;
class QLabel;
class ThinProgressBar;

// The card of a running task: "Task queued. Waiting" until the task starts,
// then a bar of the task's progress. It never closes by time; it removes its
// notification right after the current event once the task has completed.
// Refreshed on every progress value and on every rebuild of the layer.
class TaskProcessingNotificationRenderer : public InformationNotificationRenderer {
    Q_OBJECT
public:
    TaskProcessingNotificationRenderer(std::shared_ptr<AppNotification> notification,
                                       std::shared_ptr<NotifiableTaskBase> task, QWidget* parent = nullptr);
    ~TaskProcessingNotificationRenderer() override;

    const std::shared_ptr<NotifiableTaskBase>& task() const { return _task; }
    double lastProgress() const { return _lastProgress; }
    void onLayerRebuilt() override;

protected:
    QWidget* buildChildContent() override;
    // Updates the content from the task; removes the card once the task ended.
    virtual void refresh();
    // Whether the task counts as ended for this card.
    virtual bool taskEnded() const;

    QWidget* childContent() const { return _child; }
    QLabel* waitingLabel() const { return _waiting; }
    ThinProgressBar* overallBar() const { return _bar; }

private:
    std::shared_ptr<NotifiableTaskBase> _task;
    double _lastProgress = 0.0;
    StreamSubscription _progressSubscription;
    QWidget* _child = nullptr;
    QLabel* _waiting = nullptr;
    ThinProgressBar* _bar = nullptr;
};
