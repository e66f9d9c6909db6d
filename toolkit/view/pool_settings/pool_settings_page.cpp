#include "toolkit/view/pool_settings/pool_settings_page.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "toolkit/screens/task_history/tasks_progress.h"
#include "toolkit/util/navigator.h"
#include "toolkit/view/pool_settings/pool_change_slots.h"
#include "toolkit/view/pool_settings/pool_cubit_provider.h"

PoolSettingsPage::PoolSettingsPage(int minersCount, QString modelLine, std::optional<std::vector<MinerPool>> pools,
                                   QWidget* parent)
    : AppPage(QStringLiteral("Configure pools"), true, parent) {
    setObjectName(QStringLiteral("poolSettingsPage"));
    addTitleBarWidget(new TasksProgress);
    for (int k = 1; k <= PoolChangeSlots::count; ++k) {
        if (pools && static_cast<int>(pools->size()) >= k) {
            PoolChangeSlots::slot(k).fillFromMinerPool((*pools)[static_cast<std::size_t>(k - 1)]);
        }
    }

    auto* body = new QWidget;
    auto* outer = new QVBoxLayout(body);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(body);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(8);
    auto* help = new QLabel(helpText(), content);
    help->setObjectName(QStringLiteral("poolHelp"));
    help->setTextFormat(Qt::PlainText);
    help->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(help);
    for (int k = 1; k <= PoolChangeSlots::count; ++k) {
        auto* row = new PoolCubitProvider(QStringLiteral("Pool %1").arg(k), k, PoolChangeSlots::slot(k), content);
        row->setMaximumWidth(720);
        column->addWidget(row);
    }
    auto* applyButton =
        new QPushButton(QStringLiteral("Configure pools for ") + QString::number(minersCount) +
                                           QStringLiteral(" miners ") + modelLine,
                                       content);
    applyButton->setObjectName(QStringLiteral("poolApply"));
    auto* buttonRow = new QHBoxLayout;
    buttonRow->addWidget(applyButton);
    buttonRow->addStretch(1);
    column->addSpacing(8);
    column->addLayout(buttonRow);
    column->addStretch(1);
    scroll->setWidget(content);
    outer->addWidget(scroll);
    setBody(body);

    connect(applyButton, &QPushButton::clicked, this, &PoolSettingsPage::apply);
}

QCoro::Task<std::optional<ChangePoolsTarget>> PoolSettingsPage::open(Navigator* navigator, int minersCount,
                                                                     QString modelLine,
                                                                     std::optional<std::vector<MinerPool>> pools) {
    if (navigator == nullptr) co_return std::nullopt;
    auto* page = new PoolSettingsPage(minersCount, std::move(modelLine), std::move(pools));
    const QVariant answer = co_await navigator->pushForResult(page);
    if (!answer.canConvert<ChangePoolsTarget>()) co_return std::nullopt;
    co_return answer.value<ChangePoolsTarget>();
}

QString PoolSettingsPage::helpText() {
    return QStringLiteral(
        "Use\n - {ip1}, {ip4}, {ip3}, {ip4} patterns to insert digits from miner ip\n - {host} or {h} from hostname "
        "(Quorrel only)\n - {n} number (from zero)\n - {mac} for MAC address (Quorrel only)\nfor worker field");
}

void PoolSettingsPage::apply() {
    for (int k = 1; k <= PoolChangeSlots::count; ++k) {
        if (PoolChangeSlots::slot(k).validate()) return;
    }
    ChangePoolsTarget target;
    target.pool1 = PoolChangeSlots::slot(1).clone();
    target.pool2 = PoolChangeSlots::slot(2).clone();
    target.pool3 = PoolChangeSlots::slot(3).clone();
    if (auto* navigator = Navigator::of(this)) navigator->pop(QVariant::fromValue(target));
}
