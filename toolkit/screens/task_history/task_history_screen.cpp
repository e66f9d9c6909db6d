#include "toolkit/screens/task_history/task_history_screen.h"

#include <QScrollArea>
#include <QVBoxLayout>

#include <set>

#include "toolkit/screens/task_history/task_history_entry.h"
#include "toolkit/util/subscription_holder.h"

TaskHistoryScreen::TaskHistoryScreen(std::shared_ptr<MinersTaskService> service, QWidget* parent)
    : AppPage(QStringLiteral("Task history"), true, parent), _service(std::move(service)) {
    setObjectName(QStringLiteral("taskHistoryScreen"));
    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("historyScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("historyList"));
    _list = new QVBoxLayout(content);
    _list->setContentsMargins(0, 8, 0, 8);
    _list->setSpacing(0);
    _list->addStretch(1);
    scroll->setWidget(content);
    setBody(scroll);
    if (_service) {
        SubscriptionHolder::listen(this, _service->taskHistoryStream(),
                                   [this](const MinersTaskService::History& history) { rebuild(history); });
        rebuild(_service->taskHistory());
    }
}

void TaskHistoryScreen::rebuild(const MinersTaskService::History& history) {
    // A finished task never changes: entries of tasks still listed are kept.
    std::set<NotifiableTaskBase*> listed;
    for (const auto& task : history) listed.insert(task.get());
    for (auto it = _entries.begin(); it != _entries.end();) {
        if (listed.count(it->first) == 0) {
            _list->removeWidget(it->second);
            it->second->hide();
            it->second->deleteLater();
            it = _entries.erase(it);
        } else {
            ++it;
        }
    }
    int position = 0;
    for (const auto& task : history) {
        if (!task) continue;
        // Kept entries stay in history order; new ones go in at their place.
        if (_entries.find(task.get()) == _entries.end()) {
            auto* entry = new TaskHistoryEntry(task, _service);
            _entries.emplace(task.get(), entry);
            _list->insertWidget(position, entry);
        }
        ++position;
    }
}

std::vector<TaskHistoryEntry*> TaskHistoryScreen::entries() const {
    std::vector<TaskHistoryEntry*> shown;
    for (int i = 0; i < _list->count(); ++i) {
        if (auto* entry = qobject_cast<TaskHistoryEntry*>(_list->itemAt(i)->widget())) shown.push_back(entry);
    }
    return shown;
}
