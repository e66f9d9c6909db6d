#pragma once

#include <vector>

#include "toolkit/services/ui_notificator/task_processing_notification_renderer.h"

// The card of a running task with a bar per running step: the overall bar,
// then one line per running step (the step's miner address and its own bar),
// then "Waiting: " and "Completed: " with the counts of waiting and completed
// steps. It removes its notification once the task has both started and
// finished.
class TaskDetailedProcessingNotificationRenderer : public TaskProcessingNotificationRenderer {
    Q_OBJECT
public:
    TaskDetailedProcessingNotificationRenderer(std::shared_ptr<AppNotification> notification,
                                               std::shared_ptr<NotifiableTaskBase> task, QWidget* parent = nullptr);

protected:
    QWidget* buildChildContent() override;
    void refresh() override;
    bool taskEnded() const override;

private:
    struct StepLine {
        QWidget* row;
        QLabel* label;
        ThinProgressBar* bar;
    };
    QString stepLabel(int index) const;

    QWidget* _steps = nullptr;
    QLabel* _waitingCount = nullptr;
    QLabel* _completedCount = nullptr;
    std::vector<StepLine> _lines;
};
