/*
 * Builds the view shown for an empty miners list: a centred card with a shadow, a title and a thin
 * progress bar, hidden at first. A CurrentTaskFollower drives it. Its filter accepts only tasks of
 * the discovery type, its task callback shows or hides the card, and its progress callback moves
 * the bar. The hold mode passed last decides how long a matched task stays followed.
 */
#include "toolkit/screens/main/miners_empty_view.h"

#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QVBoxLayout>

#include "toolkit/app/app_theme.h"
#include "toolkit/screens/main/current_task_follower.h"
#include "toolkit/view/component/thin_progress_bar.h"
#include "toolkit_services/models/tasks/implementations/discover_task.h"

MinersEmptyView::MinersEmptyView(std::shared_ptr<MinersTaskService> tasks, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("minersEmptyView"));
    auto* layout = new QVBoxLayout(this);
    layout->setAlignment(Qt::AlignCenter);
    _card = new QFrame;
    _card->setObjectName(QStringLiteral("discoveryCard"));
    _card->setStyleSheet(QStringLiteral("#discoveryCard { background: #FAFAFA; border-radius: 16px; }"));
    auto* shadow = new QGraphicsDropShadowEffect(_card);
    shadow->setColor(QColor(0, 0, 0, 128));
    shadow->setBlurRadius(16);
    shadow->setOffset(0, 2);
    _card->setGraphicsEffect(shadow);
    auto* cardLayout = new QVBoxLayout(_card);
    cardLayout->setContentsMargins(16, 16, 16, 16);
    cardLayout->setSpacing(8);
    auto* title = new QLabel(QStringLiteral("Discovering miners: "));
    title->setObjectName(QStringLiteral("discoveryTitle"));
    title->setFont(AppTheme::titleMedium());
    cardLayout->addWidget(title);
    _bar = new ThinProgressBar(16, 4);
    _bar->setObjectName(QStringLiteral("discoveryProgress"));
    _bar->setFixedWidth(250);
    cardLayout->addWidget(_bar);
    layout->addWidget(_card, 0, Qt::AlignCenter);
    // Hidden until the follower hands over a discovery task, so an empty list with no discovery
    // running shows nothing.
    _card->hide();

    _follower = new CurrentTaskFollower(
        std::move(tasks), [](const TaskBase& task) { return task.isTaskOfType<DiscoverTask>(); },
        [this](const std::shared_ptr<TaskBase>& task) {
            // A null task means no discovery is followed any more. The bar restarts at 0 for every
            // task handed over, so a new discovery never shows the progress of the one before.
            _card->setVisible(task != nullptr);
            _bar->setValue(0.0);
        },
        [this](double value) { _bar->setValue(value); }, this, CurrentTaskFollower::Hold::untilFinished);
}

// isVisibleTo(this) asks whether the card would show if this view did, so the answer holds even
// while the view itself is hidden behind the table.
bool MinersEmptyView::showsCard() const { return _card->isVisibleTo(this); }

double MinersEmptyView::progress() const { return _bar->value(); }
