#pragma once

#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class NotifiableTaskBase;
class MinersTaskService;

// One task of the task history: its name, the counts, times and durations in
// three wrapping columns, the error of every failed miner, and the button that
// removes the task from the history. Object names: "historyEntry",
// "historyTaskName", "historyIterations", "historySuccess", "historyErrors",
// "historyCreated", "historyStarted", "historyCompleted", "historyStartDelay",
// "historyDuration", "historyErrorHeading", "historyErrorLines",
// "historyTaskLogs" (install tasks only: opens their logs page), "historyRemove".
class TaskHistoryEntry : public QWidget {
    Q_OBJECT
public:
    TaskHistoryEntry(std::shared_ptr<NotifiableTaskBase> task, std::shared_ptr<MinersTaskService> service,
                     QWidget* parent = nullptr);

    const std::shared_ptr<NotifiableTaskBase>& task() const { return _task; }

    // The lines of recorded errors, in recording order: address, ": ", text;
    // a skipped miner's line is marked. Exposed for tests.
    struct ErrorLine {
        QString text;
        bool skipped;
    };
    static std::vector<ErrorLine> errorLines(const NotifiableTaskBase& task);

    // The page that the "Task logs" button of an install task opens (the
    // install logs page is the default); without one the button opens nothing.
    using TaskLogsPage = std::function<QWidget*(const std::shared_ptr<NotifiableTaskBase>& installTask)>;
    static void setTaskLogsPage(TaskLogsPage page);

private:
    std::shared_ptr<NotifiableTaskBase> _task;
};
