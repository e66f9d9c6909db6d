/*
 * Extends the task-progress card with a list of the task's running steps. buildChildContent() adds
 * a column of step rows and two counters under the base's overall bar. refresh() first runs the
 * base update, then sorts every per-iteration fraction into waiting, running or completed. It then
 * reuses, adds or deletes rows so that there is one row per running step, and asks for a relayout
 * only when the number of rows changed. This card counts the task as ended once both its start
 * time and its finish time exist.
 */
#include "toolkit/services/ui_notificator/task_detailed_processing_notification_renderer.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "toolkit/app/app_theme.h"
#include "toolkit/view/component/thin_progress_bar.h"
#include "toolkit_services/models/tasks/base/miners_task/miners_task_base.h"
#include "toolkit_services/models/tasks/base/notifiable_task_base.h"

TaskDetailedProcessingNotificationRenderer::TaskDetailedProcessingNotificationRenderer(
    std::shared_ptr<AppNotification> notification, std::shared_ptr<NotifiableTaskBase> task, QWidget* parent)
    : TaskProcessingNotificationRenderer(std::move(notification), std::move(task), parent) {
    setObjectName(QStringLiteral("taskDetailedProcessingRenderer"));
}

QWidget* TaskDetailedProcessingNotificationRenderer::buildChildContent() {
    // The base builds the queued label and the overall bar, and already calls refresh() once. That
    // call reaches the override while _steps is still null, so only the base part runs.
    QWidget* child = TaskProcessingNotificationRenderer::buildChildContent();
    // The base gives its child a QVBoxLayout, so this cast holds only as long as the base keeps
    // that layout.
    auto* layout = static_cast<QVBoxLayout*>(child->layout());
    layout->addSpacing(2);  // 8 units below the bar with its own 6
    _steps = new QWidget;
    _steps->setObjectName(QStringLiteral("taskSteps"));
    auto* steps = new QVBoxLayout(_steps);
    steps->setContentsMargins(0, 0, 0, 0);
    steps->setSpacing(0);
    layout->addWidget(_steps);
    const QString small = QStringLiteral("color: %1; background: transparent;");
    _waitingCount = new QLabel;
    _waitingCount->setObjectName(QStringLiteral("taskWaitingCount"));
    _waitingCount->setFont(AppTheme::bodySmall());
    _waitingCount->setStyleSheet(small.arg(QStringLiteral("#546E7A")));
    _completedCount = new QLabel;
    _completedCount->setObjectName(QStringLiteral("taskCompletedCount"));
    _completedCount->setFont(AppTheme::bodySmall());
    _completedCount->setStyleSheet(small.arg(QStringLiteral("#7CB342")));
    layout->addWidget(_waitingCount);
    layout->addWidget(_completedCount);
    // This is the first refresh that fills the rows and counters, because _steps now exists.
    refresh();
    return child;
}

bool TaskDetailedProcessingNotificationRenderer::taskEnded() const {
    // Unlike the base, which checks for a completed status, this override only needs both
    // timestamps. Any task that has started and finished therefore removes its card, whatever its
    // status.
    return task() && task()->started().has_value() && task()->finished().has_value();
}

QString TaskDetailedProcessingNotificationRenderer::stepLabel(int index) const {
    // The miner at that position of the task's map; read without taking it.
    const auto* minersTask = dynamic_cast<const MinersTaskBase*>(task().get());
    if (minersTask == nullptr || index < 0 || index >= static_cast<int>(minersTask->miners().size())) return {};
    return minersTask->miners().nth(index)->first;
}

void TaskDetailedProcessingNotificationRenderer::refresh() {
    TaskProcessingNotificationRenderer::refresh();
    // With no task the base returns early too. Before buildChildContent has run, only the base's
    // removal check happens.
    if (_steps == nullptr || !task()) return;
    const bool started = task()->started().has_value();
    _steps->setVisible(started);
    _waitingCount->setVisible(started);
    _completedCount->setVisible(started);
    // Before the start the rows and counters are hidden but kept, so they come back unchanged
    // until the next refresh after the start.
    if (!started) return;

    // Example: fractions {0, 0.4, 1, 0.7, 0} give waiting 2, completed 1 and running [(1, 0.4),
    // (3, 0.7)]. Each running pair keeps its iteration index for stepLabel.
    std::vector<std::pair<int, double>> running;
    int waiting = 0;
    int completed = 0;
    const auto& fractions = task()->iterationProgress();
    for (int i = 0; i < static_cast<int>(fractions.size()); ++i) {
        const double f = fractions[i];
        // Values at or below 0 count as waiting and values at or above 1 count as completed, so
        // out-of-range fractions are still counted.
        if (f <= 0.0) ++waiting;
        else if (f >= 1.0) ++completed;
        else running.emplace_back(i, f);
    }
    // The row count before any change, used to decide whether the card's height may have changed.
    const size_t before = _lines.size();
    auto* steps = static_cast<QVBoxLayout*>(_steps->layout());
    // New rows are added until there is one per running step. Each row has a right-aligned label
    // at least 100 wide and a bar that takes the rest of the width.
    while (_lines.size() < running.size()) {
        auto* row = new QWidget;
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 5, 0, 5);
        line->setSpacing(8);
        auto* label = new QLabel;
        label->setObjectName(QStringLiteral("taskStepLabel"));
        label->setFont(AppTheme::bodySmall());
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        label->setMinimumWidth(100);
        label->setStyleSheet(QStringLiteral("color: #546E7A; background: transparent;"));
        auto* bar = new ThinProgressBar(4, 4);
        bar->setObjectName(QStringLiteral("taskStepBar"));
        line->addWidget(label);
        line->addWidget(bar, 1);
        steps->addWidget(row);
        _lines.push_back({row, label, bar});
    }
    // Surplus rows are deleted from the end. Deleting a row widget also deletes its label and bar,
    // and removes the row from the layout.
    while (_lines.size() > running.size()) {
        delete _lines.back().row;
        _lines.pop_back();
    }
    // Rows are matched to running steps by position. When step 1 completes, the row that showed it
    // shows step 3 next time.
    for (size_t i = 0; i < running.size(); ++i) {
        _lines[i].label->setText(stepLabel(running[i].first));
        _lines[i].bar->setValue(running[i].second);
    }
    _waitingCount->setText(QStringLiteral("Waiting: %1").arg(waiting));
    _completedCount->setText(QStringLiteral("Completed: %1").arg(completed));
    // Text and bar values do not change the card's height, so a relayout is needed only when rows
    // came or went.
    if (before != _lines.size()) relayout();
}
