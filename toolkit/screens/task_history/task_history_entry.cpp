/*
 * Renders one task of the history as a column of selectable labels with action buttons on the
 * right. The constructor reads counts, times and recorded errors from the task once. errorLines
 * turns each iteration error into an addressed line, marked when the error is a TaskSkipException.
 * The logs button appears only for install firmware tasks and opens whatever page taskLogsPage
 * holds at click time; the remove button asks the task service to drop the task. Both buttons hold
 * the task and the service weakly, so the buttons keep neither alive.
 */
#include "toolkit/screens/task_history/task_history_entry.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

#include "toolkit/app/app_colors.h"
#include "toolkit/app/app_theme.h"
#include "toolkit/util/app_icons.h"
#include "toolkit/util/navigator.h"
#include "toolkit/view/install_firmware/install_firmware_logs_screen.h"
#include "toolkit/view/component/flow_layout.h"
#include "toolkit_services/exceptions/error_text.h"
#include "toolkit_services/exceptions/task_skip_exception.h"
#include "toolkit_services/extensions/date_time_extensions.h"
#include "toolkit_services/models/tasks/base/miners_task/miners_task_base.h"
#include "toolkit_services/models/tasks/implementations/install_firmware_task/install_firmware_task.h"
#include "toolkit_services/services/miners_task_service/miners_task_service.h"

namespace {

// Converts the time point to milliseconds since the epoch for QDateTime, then to the user's date
// and time format.
QString userTime(TaskBase::TimePoint time) {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count();
    return DateTimeExtensions::toUserDateTimeString(QDateTime::fromMSecsSinceEpoch(ms));
}

// The difference is passed to the task's formatter in microseconds.
QString duration(TaskBase::TimePoint from, TaskBase::TimePoint to) {
    return TaskBase::formatDuration(std::chrono::duration_cast<std::chrono::microseconds>(to - from));
}

QLabel* line(const QString& text, const char* name) {
    auto* label = new QLabel(text);
    label->setObjectName(QLatin1String(name));
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

// Rethrows the stored error only to test its type; an empty pointer or any other exception counts
// as not skipped.
bool isSkip(const std::exception_ptr& error) {
    if (!error) return false;
    try {
        std::rethrow_exception(error);
    } catch (const TaskSkipException&) {
        return true;
    } catch (...) {
        return false;
    }
}

// The install task's logs page unless a test sets another one.
QWidget* installLogsPage(const std::shared_ptr<NotifiableTaskBase>& task) {
    auto install = std::dynamic_pointer_cast<InstallFirmwareTask>(task);
    return install ? new InstallFirmwareLogsScreen(install) : nullptr;
}

// A function-local static, so one page factory is shared by every entry, with the install logs
// page as its first value.
TaskHistoryEntry::TaskLogsPage& taskLogsPage() {
    static TaskHistoryEntry::TaskLogsPage page = installLogsPage;
    return page;
}

}  // namespace

// Replaces the factory for all entries, including those already shown, since the buttons read it
// on each click.
void TaskHistoryEntry::setTaskLogsPage(TaskLogsPage page) { taskLogsPage() = std::move(page); }

std::vector<TaskHistoryEntry::ErrorLine> TaskHistoryEntry::errorLines(const NotifiableTaskBase& task) {
    std::vector<ErrorLine> lines;
    const auto* minersTask = dynamic_cast<const MinersTaskBase*>(&task);
    for (const auto& [index, error] : task.iterationErrors()) {
        // The miner's IP is used when the task is a miners task that knows the iteration's IP.
        // Otherwise the 0-based index is shown counting from 1, so index 4 reads "step 5: "
        // followed by the error text.
        std::optional<QString> ip = minersTask ? minersTask->getIpByIteration(index) : std::nullopt;
        const QString address = ip ? *ip : QStringLiteral("step %1").arg(index + 1);
        lines.push_back({address + QStringLiteral(": ") + errorText(error), isSkip(error)});
    }
    return lines;
}

TaskHistoryEntry::TaskHistoryEntry(std::shared_ptr<NotifiableTaskBase> task, std::shared_ptr<MinersTaskService> service,
                                   QWidget* parent)
    : QWidget(parent), _task(std::move(task)) {
    setObjectName(QStringLiteral("historyEntry"));
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(16, 8, 16, 8);
    auto* column = new QVBoxLayout;
    column->setSpacing(4);
    outer->addLayout(column, 1);

    auto* name = line(_task->name(), "historyTaskName");
    name->setFont(AppTheme::titleLarge());
    column->addWidget(name);

    auto* columns = new QWidget;
    auto* flow = new FlowLayout(columns, 8, 16);
    // Each call adds one box to the flow layout and skips null labels, so the third box is empty
    // when the task never started.
    auto makeColumn = [flow](std::initializer_list<QLabel*> labels) {
        auto* box = new QWidget;
        auto* layout = new QVBoxLayout(box);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(2);
        for (auto* label : labels) {
            if (label != nullptr) layout->addWidget(label);
        }
        flow->addWidget(box);
    };
    makeColumn({line(QStringLiteral("Iterations: %1").arg(_task->iterationsCount()), "historyIterations"),
                line(QStringLiteral("Success: %1").arg(_task->iterationResultsCount()), "historySuccess"),
                line(QStringLiteral("Errors: %1").arg(_task->iterationErrors().size()), "historyErrors")});
    const auto& started = _task->started();
    const auto& finished = _task->finished();
    makeColumn({line(QStringLiteral("Created: ") + userTime(_task->createdAt()), "historyCreated"),
                line(started ? QStringLiteral("Started: ") + userTime(*started) : QStringLiteral("Not started yet"),
                     "historyStarted"),
                line(finished ? QStringLiteral("Completed: ") + userTime(*finished)
                              : QStringLiteral("Not finished yet"),
                     "historyCompleted")});
    // Start delay needs a start time and duration needs both a start and a finish; each label is
    // left out otherwise.
    makeColumn({started ? line(QStringLiteral("Start delay: ") + duration(_task->createdAt(), *started),
                               "historyStartDelay")
                        : nullptr,
                started && finished
                    ? line(QStringLiteral("Duration: ") + duration(*started, *finished), "historyDuration")
                    : nullptr});
    column->addWidget(columns);

    // The error heading and lines appear only when the task recorded errors.
    const auto errors = errorLines(*_task);
    if (!errors.empty()) {
        column->addSpacing(8);
        auto* heading = line(QStringLiteral("Error by miner address:"), "historyErrorHeading");
        heading->setFont(AppTheme::titleMedium());
        heading->setStyleSheet(QStringLiteral("color: #F44336;"));
        column->addWidget(heading);
        // One label for every line keeps thousands of failed miners cheap.
        QString html;
        // Error texts are HTML-escaped before going into the rich-text label; skipped miners are
        // coloured amber and other failures red.
        for (const auto& e : errors) {
            html += QStringLiteral("<div style=\"color:%1\">%2</div>")
                        .arg(e.skipped ? QStringLiteral("#FFAB40") : QStringLiteral("#F44336"), e.text.toHtmlEscaped());
        }
        auto* lines = new QLabel(html);
        lines->setObjectName(QStringLiteral("historyErrorLines"));
        lines->setTextFormat(Qt::RichText);
        lines->setWordWrap(true);
        lines->setTextInteractionFlags(Qt::TextSelectableByMouse);
        column->addWidget(lines);
    }

    auto* buttons = new QVBoxLayout;
    buttons->setAlignment(Qt::AlignTop);
    if (dynamic_cast<const InstallFirmwareTask*>(_task.get()) != nullptr) {
        auto* logs = new QToolButton;
        logs->setObjectName(QStringLiteral("historyTaskLogs"));
        logs->setAutoRaise(true);
        logs->setIcon(AppIcons::icon(QStringLiteral("list"), AppColors::of(AppColors::grey)));
        logs->setIconSize(QSize(24, 24));
        logs->setToolTip(QStringLiteral("Task logs"));
        logs->setAccessibleName(QStringLiteral("Task logs"));
        logs->setAccessibleDescription(_task->name());
        // The button holds the task weakly, so a click opens nothing once the task is gone.
        std::weak_ptr<NotifiableTaskBase> weak = _task;
        connect(logs, &QToolButton::clicked, this, [this, weak] {
            auto task = weak.lock();
            // The page is read at click time, so a factory set later with setTaskLogsPage still
            // applies. A null factory, a missing navigator or a null page leaves the click without
            // effect.
            auto page = taskLogsPage();
            auto* navigator = Navigator::of(this);
            if (task && page && navigator != nullptr) {
                if (QWidget* opened = page(task)) navigator->push(opened);
            }
        });
        buttons->addWidget(logs);
    }
    auto* remove = new QToolButton;
    remove->setObjectName(QStringLiteral("historyRemove"));
    remove->setAutoRaise(true);
    remove->setIcon(AppIcons::icon(QStringLiteral("delete"), AppColors::of(AppColors::grey)));
    remove->setIconSize(QSize(24, 24));
    remove->setToolTip(QStringLiteral("Remove task from history"));
    remove->setAccessibleName(QStringLiteral("Remove task from history"));
    remove->setAccessibleDescription(_task->name());
    std::weak_ptr<NotifiableTaskBase> weakTask = _task;
    std::weak_ptr<MinersTaskService> weakService = service;
    // Nothing is removed if either the task or the service has already been destroyed.
    connect(remove, &QToolButton::clicked, this, [weakTask, weakService] {
        auto task = weakTask.lock();
        auto service = weakService.lock();
        if (task && service) service->removeTaskFromHistory(task);
    });
    buttons->addWidget(remove);
    outer->addLayout(buttons);
}
