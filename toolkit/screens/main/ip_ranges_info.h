#pragma once

#include <QWidget>

#include <memory>
#include <vector>

#include "toolkit_services/models/network_range/network_range.h"
#include "toolkit_services/util/stream_subject.h"
#include "toolkit_services/util/stream_subscription.h"

class CurrentTaskFollower;
class MinersTaskService;
class NetworkRangesCubit;
class QLabel;
class TaskBase;
class ThinProgressBar;
struct NetworkRangesCubitState;

// The strip under the title bar: the texts of the selected ranges, joined by
// five spaces on one elided line, and, at its right, the progress of the
// current task while it is the timer refresh or a rediscovery that keeps the
// known miners (a thin bar over the task's name). Object names:
// "ipRangesText", "ipRangesProgress", "ipRangesTaskName".
class IpRangesInfo : public QWidget {
    Q_OBJECT
public:
    IpRangesInfo(std::shared_ptr<NetworkRangesCubit> ranges, std::shared_ptr<MinersTaskService> tasks,
                 QWidget* parent = nullptr);

    // From now on shows the selected ranges of the lists in use (those the
    // miners service took) instead of every list of the ranges holder.
    void followRangesInUse(StreamSubject<std::vector<NetworkRange>>& inUse);

    // The selected ranges' texts as shown before eliding.
    QString rangesText() const { return _fullText; }
    // Whether the strip shows the progress of this task.
    static bool showsProgressOf(const TaskBase& task);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void showRanges(const NetworkRangesCubitState& state);
    void showSelected(const std::vector<NetworkRange>& ranges);
    void elide();

    QString _fullText;
    QLabel* _text;
    QWidget* _progress;
    ThinProgressBar* _bar;
    QLabel* _taskName;
    StreamSubscription _rangesSubscription;
    CurrentTaskFollower* _follower = nullptr;
};
