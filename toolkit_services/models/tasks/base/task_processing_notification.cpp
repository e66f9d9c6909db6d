/*
 * Builds the card of a running task: an information notification with no title, the message
 * "Processing " plus the task's name, and the task itself kept shared.
 */
#include "toolkit_services/models/tasks/base/task_processing_notification.h"

#include "toolkit_services/models/tasks/base/notifiable_task_base.h"

namespace {

QString processingMessage(const std::shared_ptr<NotifiableTaskBase>& task) {
    // A null task yields "Processing " alone, with no name after it.
    return QStringLiteral("Processing ") + (task ? task->name() : QString());
}

}  // namespace

TaskProcessingNotification::TaskProcessingNotification(std::shared_ptr<NotifiableTaskBase> task)
    : InformationNotification(std::nullopt, processingMessage(task)), task(std::move(task)) {}
