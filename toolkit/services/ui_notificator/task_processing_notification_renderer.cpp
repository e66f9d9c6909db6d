/*
 * Implements the card of a running task. The card keeps the task and subscribes to its progress
 * stream, remembering the latest value and refreshing on each one. buildChildContent() creates the
 * queued label and the overall bar. refresh() swaps between them by the task's start time, sets
 * the bar, relayouts when that swap happens, and schedules the card's removal once taskEnded()
 * holds. Subclasses extend refresh() and taskEnded().
 */
#include "toolkit/services/ui_notificator/task_processing_notification_renderer.h"

#include <QLabel>
#include <QVBoxLayout>

#include "toolkit/app/app_colors.h"
#include "toolkit/app/app_theme.h"
#include "toolkit/view/component/thin_progress_bar.h"
#include "toolkit_services/models/tasks/base/notifiable_task_base.h"

TaskProcessingNotificationRenderer::TaskProcessingNotificationRenderer(std::shared_ptr<AppNotification> notification,
                                                                       std::shared_ptr<NotifiableTaskBase> task,
                                                                       QWidget* parent)
    : InformationNotificationRenderer(std::move(notification), std::chrono::milliseconds(0), {}, parent),
      _task(std::move(task)) {
    setObjectName(QStringLiteral("taskProcessingRenderer"));
    if (_task) {
        // Seeds the value from the stream's current value, so the bar does not start at 0 when
        // progress already exists.
        _lastProgress = _task->progressStream().value();
        // The listener captures this. The destructor cancels the subscription so that it cannot
        // run on a destroyed card.
        _progressSubscription = _task->progressStream().listen([this](const double& value) {
            _lastProgress = value;
            refresh();
        });
    }
}

TaskProcessingNotificationRenderer::~TaskProcessingNotificationRenderer() { _progressSubscription.cancel(); }

QWidget* TaskProcessingNotificationRenderer::buildChildContent() {
    _child = new QWidget;
    _child->setObjectName(QStringLiteral("taskProgressContent"));
    auto* layout = new QVBoxLayout(_child);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    _waiting = new QLabel(QStringLiteral("Task queued. Waiting"));
    _waiting->setObjectName(QStringLiteral("taskQueuedLabel"));
    _waiting->setFont(AppTheme::bodyMedium());
    _waiting->setStyleSheet(QStringLiteral("color: #546E7A; background: transparent;"));
    layout->addWidget(_waiting);
    layout->addSpacing(6);
    _bar = new ThinProgressBar(4, 4);
    _bar->setObjectName(QStringLiteral("taskProgressBar"));
    layout->addWidget(_bar);
    layout->addSpacing(6);
    refresh();
    return _child;
}

// Status changes that come without a new progress value are picked up when the layer rebuilds.
void TaskProcessingNotificationRenderer::onLayerRebuilt() { refresh(); }

bool TaskProcessingNotificationRenderer::taskEnded() const {
    return _task && _task->status() == TaskState::completed;
}

void TaskProcessingNotificationRenderer::refresh() {
    if (!_task) return;
    // This is checked before the content exists, so a task that ended before the card was built is
    // removed all the same.
    if (taskEnded()) scheduleRemoval();
    // Content is built only by buildChildContent. Until then only the removal check above applies.
    if (_child == nullptr) return;
    const bool started = _task->started().has_value();
    // This must be computed before the visibility changes below. Example: once the task has
    // started while the label is still shown, isHidden() is false and !started is false, so the
    // state flips and a relayout follows.
    const bool changed = _waiting->isHidden() == !started;
    _waiting->setVisible(!started);
    _bar->setVisible(started);
    _bar->setValue(_lastProgress);
    if (changed) relayout();
}
