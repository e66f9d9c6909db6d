#pragma once

#include <QString>

#include <memory>
#include <optional>
#include <vector>

#include "toolkit_services/models/tasks/base/task_base.h"
#include "toolkit_services/services/notification_service/app_notification.h"
#include "toolkit_services/util/running_sum.h"
#include "toolkit_services/util/stream_subject.h"
#include "toolkit_services/util/stream_subscription.h"

// The untyped part of a task that posts notifications: a processing
// notification when it is announced, a result notification after a
// successful start(), and a detailed progress fed by per-iteration fractions.
// Quiet tasks (priority 0) post nothing; others have priority 10.
class NotifiableTaskBase : public TaskBase {
public:
    ~NotifiableTaskBase() override;

    bool quiet() const { return _quiet; }
    bool detailed() const { return _detailed; }
    // The fraction each iteration last reported, by index 0..N-1.
    const std::vector<double>& iterationProgress() const { return _iterationProgress; }
    // The progress that notifications and progress displays show.
    StreamSubject<double>& detailedProgress() { return _detailedProgress; }
    StreamSubject<double>& progressStream() override { return _detailedProgress; }

    // Records the fraction (0.0 to 1.0) that an iteration reached and
    // republishes the detailed progress. Indexes outside 0..N-1 are ignored.
    void setIterationProgress(int index, double fraction);

    // With a notification presenter, not quiet and N above 0: the processing
    // notification (the detailed kind when detailed).
    void postProcessingNotification();
    // With a notification presenter: the success, warning or error card.
    void postResultNotification();
    // The result notification without posting it.
    std::shared_ptr<AppNotification> buildResultNotification() const;

    void dispose() override;

protected:
    NotifiableTaskBase(int iterationsCount, bool quiet, QString name, bool detailed = false,
                       std::optional<int> parallelExecutionsLimit = std::nullopt);

    void onAnnounce() override;
    void onStartSucceeded() override;
    void onIterationResult(int index) override;

private:
    void updateProgress();

    bool _quiet;
    bool _detailed;
    std::vector<double> _iterationProgress;
    int _reportedFractions = 0;  // entries of _iterationProgress that are not 0.0
    // The fractions of the iterations without a result, kept up to date so
    // that a report costs O(1) however many iterations the task has.
    std::vector<bool> _hasResult;
    RunningSum _unfinishedFractions;
    StreamSubject<double> _detailedProgress{0.0};
    StreamSubscription _progressMirror;
};
