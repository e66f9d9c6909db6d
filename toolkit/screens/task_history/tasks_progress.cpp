/*
 * A title bar button whose tooltip summarises the task service's history and whose click pushes a
 * task history page.
 */
#include "toolkit/screens/task_history/tasks_progress.h"

#include "toolkit/screens/task_history/task_history_screen.h"
#include "toolkit/util/app_icons.h"
#include "toolkit/util/navigator.h"
#include "toolkit/util/subscription_holder.h"

TasksProgress::TasksProgress(QWidget* parent) : QToolButton(parent) {
    setObjectName(QStringLiteral("tasksProgress"));
    setAutoRaise(true);
    setIcon(AppIcons::icon(QStringLiteral("history"), Qt::white));
    setIconSize(QSize(24, 24));
    // 8 units around the icon and 8 more on its right.
    setStyleSheet(QStringLiteral("QToolButton#tasksProgress { padding: 8px; margin-right: 8px; border: none; }"));
    setAccessibleName(QStringLiteral("Task history"));
    // Starts from an empty history, so the tooltip shows zero counts when no service instance
    // exists.
    setToolTip(tooltipText({}));
    if (auto service = MinersTaskService::instance()) {
        SubscriptionHolder::listen(this, service->taskHistoryStream(),
                                   [this](const MinersTaskService::History& history) {
                                       setToolTip(tooltipText(history));
                                   });
        setToolTip(tooltipText(service->taskHistory()));
    }
    connect(this, &QToolButton::clicked, this, [this] {
        auto service = MinersTaskService::instance();
        auto* navigator = Navigator::of(this);
        // Each click builds a new page.
        if (service && navigator != nullptr) navigator->push(new TaskHistoryScreen(service));
    });
}

QString TasksProgress::tooltipText(const MinersTaskService::History& history) {
    int withErrors = 0;
    int skipped = 0;
    for (const auto& task : history) {
        // Null tasks add to no count but still count in Total.
        if (!task) continue;
        if (!task->iterationErrors().empty()) ++withErrors;
        if (task->iterationsCount() == 0) ++skipped;
    }
    const auto total = static_cast<qsizetype>(history.size());
    // The total fills both %1 places. Three tasks, one with errors and one with no iterations,
    // give Total: 3, Completed: 3, Has errors: 1, Skipped: 1.
    return QStringLiteral("Task history\n\nTotal: %1\nCompleted: %1\nHas errors: %2\nSkipped: %3")
        .arg(total)
        .arg(withErrors)
        .arg(skipped);
}
