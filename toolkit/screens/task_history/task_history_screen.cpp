/*
 * Keeps a scrolling column of history entries in step with the task service's history stream,
 * reusing the entries of tasks that are still listed. _entries maps each task pointer to its
 * widget. The list layout holds the entries followed by one trailing stretch. Home and End go
 * through goToEntry, which reads the shown entries back from the layout.
 */
#include "toolkit/screens/task_history/task_history_screen.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <set>

#include "toolkit/screens/task_history/task_history_entry.h"
#include "toolkit/util/subscription_holder.h"

TaskHistoryScreen::TaskHistoryScreen(std::shared_ptr<MinersTaskService> service, QWidget* parent)
    : AppPage(QStringLiteral("Task history"), true, parent), _service(std::move(service)) {
    setObjectName(QStringLiteral("taskHistoryScreen"));
    auto* scroll = new QScrollArea;
    _scroll = scroll;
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
    // Without a service the list stays empty; otherwise the screen subscribes and then fills the
    // list from the current history.
    if (_service) {
        SubscriptionHolder::listen(this, _service->taskHistoryStream(),
                                   [this](const MinersTaskService::History& history) { rebuild(history); });
        rebuild(_service->taskHistory());
    }
}

void TaskHistoryScreen::rebuild(const MinersTaskService::History& history) {
    // A finished task never changes: entries of tasks still listed are kept.
    std::set<NotifiableTaskBase*> listed;
    // Tasks are matched by raw pointer, so an entry survives as long as the same task object stays
    // in the history.
    for (const auto& task : history) listed.insert(task.get());
    for (auto it = _entries.begin(); it != _entries.end();) {
        if (listed.count(it->first) == 0) {
            // The entry is taken out of the layout and hidden at once; its deletion waits for the
            // event loop.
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
            // position counts the non-null tasks so far. With entries for A and C and a history of
            // A, B, C, B goes in at 1 between them, and the trailing stretch stays last.
            _list->insertWidget(position, entry);
        }
        ++position;
    }
}

void TaskHistoryScreen::keyPressEvent(QKeyEvent* event) {
    // Keys the focused button and the scroll area leave come up to the page.
    const int key = event->key();
    // Keypad keys are accepted; any other modifier is not.
    if ((key == Qt::Key_Home || key == Qt::Key_End) && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier &&
        goToEntry(key == Qt::Key_End)) {
        event->accept();
        return;
    }
    AppPage::keyPressEvent(event);
}

bool TaskHistoryScreen::goToEntry(bool last) {
    const std::vector<TaskHistoryEntry*> shown = entries();
    if (shown.empty()) return false;
    TaskHistoryEntry* entry = last ? shown.back() : shown.front();
    QWidget* button = nullptr;
    for (auto* candidate : entry->findChildren<QAbstractButton*>()) {
        // The first button that is shown and reachable by Tab gets the focus; the scroll still
        // moves when the entry has no such button.
        if (candidate->isVisibleTo(entry) && (candidate->focusPolicy() & Qt::TabFocus) != 0) {
            button = candidate;
            break;
        }
    }
    // The list's own end (the last entry's last line), or its start.
    QScrollBar* bar = _scroll->verticalScrollBar();
    bar->setValue(last ? bar->maximum() : bar->minimum());
    if (button != nullptr) button->setFocus(Qt::OtherFocusReason);
    return true;
}

std::vector<TaskHistoryEntry*> TaskHistoryScreen::entries() const {
    std::vector<TaskHistoryEntry*> shown;
    for (int i = 0; i < _list->count(); ++i) {
        // qobject_cast drops the stretch item, whose widget() is null.
        if (auto* entry = qobject_cast<TaskHistoryEntry*>(_list->itemAt(i)->widget())) shown.push_back(entry);
    }
    return shown;
}
