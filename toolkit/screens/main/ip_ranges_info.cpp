/*
 * Lays out the strip by hand: the ranges label on the left and a fixed progress column on the
 * right, both placed again by elide on each resize or new text. The range text comes first from
 * the cubit's states and, after followRangesInUse, from the in-use stream, which takes over the
 * same subscription member. A CurrentTaskFollower filtered by showsProgressOf shows or hides the
 * progress column, sets the task name and feeds the bar.
 */
#include "toolkit/screens/main/ip_ranges_info.h"

#include <QFontMetrics>
#include <QLabel>
#include <QVBoxLayout>

#include "toolkit/app/app_theme.h"
#include "toolkit/bloc/network_ranges_cubit.h"
#include "toolkit/screens/main/current_task_follower.h"
#include "toolkit/view/component/thin_progress_bar.h"
#include "toolkit_services/models/tasks/implementations/discover_task.h"
#include "toolkit_services/models/tasks/implementations/update_statistics_task.h"

namespace {
// The width kept at the right edge for the progress column; the bar and the name are each 16
// pixels narrower.
constexpr int kProgressRoom = 120;
}

IpRangesInfo::IpRangesInfo(std::shared_ptr<NetworkRangesCubit> ranges, std::shared_ptr<MinersTaskService> tasks,
                           QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("ipRangesInfo"));
    setFixedHeight(36);
    _text = new QLabel(this);
    _text->setObjectName(QStringLiteral("ipRangesText"));
    _text->setStyleSheet(QStringLiteral("color: rgba(0, 0, 0, 138);"));
    _progress = new QWidget(this);
    _progress->setObjectName(QStringLiteral("ipRangesProgress"));
    auto* column = new QVBoxLayout(_progress);
    column->setContentsMargins(0, 4, 8, 2);
    column->setSpacing(2);
    _bar = new ThinProgressBar(4, 4);
    _bar->setFixedWidth(kProgressRoom - 16);
    _taskName = new QLabel;
    _taskName->setObjectName(QStringLiteral("ipRangesTaskName"));
    _taskName->setFont(AppTheme::labelSmall());
    _taskName->setStyleSheet(QStringLiteral("color: #546E7A;"));
    _taskName->setAlignment(Qt::AlignRight);
    _taskName->setFixedWidth(kProgressRoom - 16);
    column->addWidget(_bar, 0, Qt::AlignRight);
    column->addWidget(_taskName, 0, Qt::AlignRight);
    _progress->hide();

    if (ranges) {
        // Shows the present state first, then each later state from the cubit.
        showRanges(ranges->state());
        _rangesSubscription = ranges->listen([this](const NetworkRangesCubitState& state) { showRanges(state); });
    }
    _follower = new CurrentTaskFollower(
        std::move(tasks), [](const TaskBase& task) { return showsProgressOf(task); },
        [this](const std::shared_ptr<TaskBase>& task) {
            // A null task hides the column. Each new task resets the bar to 0 before its progress
            // values arrive.
            _progress->setVisible(task != nullptr);
            // A name wider than the room is cut at its end: its start stays readable.
            const QString name = task ? task->name() : QString();
            // The name is elided to the label's fixed width, which is the column width less 16.
            _taskName->setText(_taskName->fontMetrics().elidedText(name, Qt::ElideRight, _taskName->width()));
            _bar->setValue(0.0);
        },
        [this](double value) { _bar->setValue(value); }, this);
}

bool IpRangesInfo::showsProgressOf(const TaskBase& task) {
    // A statistics update always counts.
    if (dynamic_cast<const UpdateStatisticsTask*>(&task) != nullptr) return true;
    if (!task.isTaskOfType<DiscoverTask>()) return false;
    // toTask is reached through const_cast because it is called here on a non-const TaskBase.
    auto discover = const_cast<TaskBase&>(task).toTask<DiscoverTask>();
    // A discovery counts only when it carries existing miners; a discovery with none is not shown.
    return discover && !discover->existingMiners().empty();
}

void IpRangesInfo::followRangesInUse(StreamSubject<std::vector<NetworkRange>>& inUse) {
    // The in-use subscription takes the place of the cubit one in _rangesSubscription.
    _rangesSubscription = inUse.listen([this](const std::vector<NetworkRange>& ranges) { showSelected(ranges); });
    showSelected(inUse.value());
}

void IpRangesInfo::showRanges(const NetworkRangesCubitState& state) { showSelected(state.rangeValues()); }

void IpRangesInfo::showSelected(const std::vector<NetworkRange>& ranges) {
    QStringList selected;
    for (const auto& range : ranges) {
        // Unselected ranges are left out; with none selected the text is empty.
        if (range.isSelected()) selected << range.query();
    }
    _fullText = selected.join(QStringLiteral("     "));
    elide();
}

void IpRangesInfo::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    elide();
}

void IpRangesInfo::elide() {
    // The text room is the width less the progress column and the 16-pixel left inset, floored at
    // 0. For example, width 600 gives 600 - 120 - 16 = 464 pixels.
    const int room = std::max(0, width() - kProgressRoom - 16);
    _text->setGeometry(16, 0, room, height());
    _text->setText(_text->fontMetrics().elidedText(_fullText, Qt::ElideRight, room));
    _progress->setGeometry(width() - kProgressRoom, 0, kProgressRoom, height());
}
