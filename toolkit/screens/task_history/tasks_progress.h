#pragma once

#include <QToolButton>

#include "toolkit_services/services/miners_task_service/miners_task_service.h"

// The history button at the right end of a title bar. Its tooltip counts the
// tasks of the task service's history (rebuilt on every publication); a click
// opens the task history page. Object name: "tasksProgress".
class TasksProgress : public QToolButton {
    Q_OBJECT
public:
    explicit TasksProgress(QWidget* parent = nullptr);

    // "Task history\n\nTotal: N\nCompleted: N\nHas errors: E\nSkipped: S".
    static QString tooltipText(const MinersTaskService::History& history);
};
