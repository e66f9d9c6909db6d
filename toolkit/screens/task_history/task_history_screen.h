#pragma once

#include <map>
#include <memory>

#include "toolkit/view/component/app_page.h"
#include "toolkit_services/services/miners_task_service/miners_task_service.h"

class QVBoxLayout;
class TaskHistoryEntry;

// The page "Task history": one entry per task of the task service's history,
// in history order, following every publication. Object name:
// "taskHistoryScreen"; the entries' column: "historyList".
class TaskHistoryScreen : public AppPage {
    Q_OBJECT
public:
    explicit TaskHistoryScreen(std::shared_ptr<MinersTaskService> service, QWidget* parent = nullptr);

    std::vector<TaskHistoryEntry*> entries() const;

private:
    void rebuild(const MinersTaskService::History& history);

    std::shared_ptr<MinersTaskService> _service;
    QVBoxLayout* _list;
    std::map<NotifiableTaskBase*, TaskHistoryEntry*> _entries;
};
