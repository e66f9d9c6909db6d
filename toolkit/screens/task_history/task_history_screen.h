#pragma once

#include <map>
#include <memory>

#include "toolkit/view/component/app_page.h"
#include "toolkit_services/services/miners_task_service/miners_task_service.h"

class QKeyEvent;
class QScrollArea;
class QVBoxLayout;
class TaskHistoryEntry;

// The page "Task history": one entry per task of the task service's history,
// in history order, following every publication. Home and End scroll to
// the start and the end of the list, and the first or the last entry's
// first button takes the focus. Object names: "taskHistoryScreen"; the entries' column:
// "historyList", its scroll area "historyScroll".
class TaskHistoryScreen : public AppPage {
    Q_OBJECT
public:
    explicit TaskHistoryScreen(std::shared_ptr<MinersTaskService> service, QWidget* parent = nullptr);

    std::vector<TaskHistoryEntry*> entries() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void rebuild(const MinersTaskService::History& history);
    // Shows the entry at the top (first) or the bottom (last) of the list and
    // focuses its first button; false without entries.
    bool goToEntry(bool last);

    std::shared_ptr<MinersTaskService> _service;
    QScrollArea* _scroll;
    QVBoxLayout* _list;
    std::map<NotifiableTaskBase*, TaskHistoryEntry*> _entries;
};
