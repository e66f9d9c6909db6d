/*
 * Implements the notifications and detailed progress shared by notifiable tasks. Announcement
 * posts a processing notification through the notification service, and a successful start posts a
 * result card graded by error rate. setIterationProgress records per-iteration fractions and
 * republishes _detailedProgress as whole successes plus the running sum of fractions of iterations
 * still without a result. onIterationResult takes an iteration out of that sum the first time it
 * succeeds, so it is then counted only as a whole unit. While no fraction is non-zero, a
 * subscription mirrors the base progress into _detailedProgress instead.
 */
#include "toolkit_services/models/tasks/base/notifiable_task_base.h"

#include <cmath>

#include "toolkit_services/models/tasks/base/task_detailed_processing_notification.h"
#include "toolkit_services/models/tasks/base/task_processing_notification.h"
#include "toolkit_services/services/notification_service/notification_service.h"

namespace {

// Null without a notificator, so every poster returns without posting.
NotificationService* presentingService() {
    auto& service = NotificationService::instance();
    return service.hasNotificator() ? &service : nullptr;
}

}  // namespace

// TaskBase is built first, so its check throws for a negative count before the per-iteration
// vectors are sized from it.
NotifiableTaskBase::NotifiableTaskBase(int iterationsCount, bool quiet, QString name, bool detailed,
                                       std::optional<int> parallelExecutionsLimit)
    : TaskBase(std::move(name), quiet ? 0 : 10, iterationsCount, parallelExecutionsLimit),
      _quiet(quiet),
      _detailed(detailed),
      _iterationProgress(static_cast<std::size_t>(iterationsCount), 0.0),
      _hasResult(static_cast<std::size_t>(iterationsCount), false) {
    // Until an iteration reports a fraction, the detailed progress follows the base one.
    _progressMirror = progress().listen([this](double value) {
        // _reportedFractions is read on each emission, so mirroring stops once any iteration
        // reports a non-zero fraction and resumes if all return to 0.0.
        if (_reportedFractions == 0) _detailedProgress.add(value);
    });
}

NotifiableTaskBase::~NotifiableTaskBase() = default;

void NotifiableTaskBase::setIterationProgress(int index, double fraction) {
    if (index < 0 || static_cast<std::size_t>(index) >= _iterationProgress.size()) return;
    const auto i = static_cast<std::size_t>(index);
    double& entry = _iterationProgress[i];
    // Only crossings of zero change the count: reporting 0.4 and then 0.0 for one index raises it
    // to 1 and back to 0.
    if (entry == 0.0 && fraction != 0.0) ++_reportedFractions;
    if (entry != 0.0 && fraction == 0.0) --_reportedFractions;
    // An iteration's fraction is in the running sum only while it has no result, so only then is
    // its old value swapped for the new one there.
    if (!_hasResult[i]) _unfinishedFractions.replace(entry, fraction);
    entry = fraction;
    updateProgress();
}

// Only the first result of an index counts, and nothing is republished here; the next report folds
// the change in.
void NotifiableTaskBase::onIterationResult(int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= _hasResult.size()) return;
    const auto i = static_cast<std::size_t>(index);
    if (_hasResult[i]) return;
    _hasResult[i] = true;
    _unfinishedFractions.remove(_iterationProgress[i]);
}

// The successes as whole units, plus the last fraction of every iteration
// without a result (a failed one included).
void NotifiableTaskBase::updateProgress() {
    const int count = iterationsCount();
    if (_iterationProgress.empty() || count <= 0) return;
    // With 4 iterations, 1 result and unfinished fractions 0.5 and 0.3, this gives 1/4 + 0.8/4 =
    // 0.45.
    _detailedProgress.add(static_cast<double>(iterationResultsCount()) / count + _unfinishedFractions.value() / count);
}

void NotifiableTaskBase::postProcessingNotification() {
    auto* service = presentingService();
    if (!service || _quiet || iterationsCount() <= 0) return;
    // Null when no shared_ptr owns the task, and then nothing is posted.
    auto self = std::static_pointer_cast<NotifiableTaskBase>(weak_from_this().lock());
    if (!self) return;
    if (_detailed) {
        service->add(std::make_shared<TaskDetailedProcessingNotification>(self));
    } else {
        service->add(std::make_shared<TaskProcessingNotification>(self));
    }
}

std::shared_ptr<AppNotification> NotifiableTaskBase::buildResultNotification() const {
    const auto& errors = iterationErrors();
    if (errors.empty()) {
        return std::make_shared<SuccessNotification>(QStringLiteral("Task successfully completed"),
                                                     name() + QStringLiteral(" task where completed"));
    }
    const int successes = iterationResultsCount();
    const int failures = static_cast<int>(errors.size());
    // A chained step can run more iterations than its own count; the rate then
    // counts the iterations it ran.
    const int count = iterationsCount() > 0 ? iterationsCount() : successes + failures;
    const double rate = static_cast<double>(failures) / count;
    // 3 failures out of 10 give rate 0.3 and 30%, which is not below 0.3 and below 0.7, so a
    // warning card is made.
    const auto percent = static_cast<long long>(std::trunc(rate * 100.0));
    const QString title = QStringLiteral("Task completed with errors");
    const QString message = name() + QStringLiteral(" task where completed with errors\nSuccess: ") +
                            QString::number(successes) + QStringLiteral("\nErrors: ") +
                            QString::number(failures) + QStringLiteral("\nError rate: ") +
                            QString::number(percent) + QStringLiteral("%");
    if (rate < 0.3) return std::make_shared<SuccessNotification>(title, message);
    if (rate >= 0.7) return std::make_shared<ErrorNotification>(title, message);
    return std::make_shared<WarningNotification>(title, message);
}

void NotifiableTaskBase::postResultNotification() {
    // Quiet is not checked here; onStartSucceeded and MultiTask check it before calling.
    auto* service = presentingService();
    if (!service) return;
    service->add(buildResultNotification());
}

void NotifiableTaskBase::dispose() {
    // Cancelled first so base progress emissions stop reaching the subject about to close.
    _progressMirror.cancel();
    _detailedProgress.close();
    TaskBase::dispose();
}

void NotifiableTaskBase::onAnnounce() { postProcessingNotification(); }

void NotifiableTaskBase::onStartSucceeded() {
    if (!_quiet) postResultNotification();
}
