/*
 * Builds the pool configuration page and hands its result back to the caller through the
 * navigator. The constructor copies the program-wide pool slots into _slots and lays the selected
 * miner's pools over them when given. It then builds one PoolCubitProvider row per slot, each
 * given its page copy and the program-wide slot. open() pushes the page and awaits the value the
 * navigator returns on pop; apply() checks every slot and pops with a ChangePoolsTarget made from
 * copies of the first three.
 */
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
    // What the operator chose and typed last time, with the one miner's
    // pools over it; the miner's pools stay out of the program-wide slots.
    _slots.reserve(PoolChangeSlots::count);
    // Slots are numbered from 1, so slot k sits at index k - 1 both here and in the rows loop
    // below. Miner pool k - 1 is laid over slot k only when the list has at least k entries: with
    // 2 pools, slots 1 and 2 take them and slot 3 keeps its cloned content.
    for (int k = 1; k <= PoolChangeSlots::count; ++k) {
        _slots.push_back(PoolChangeSlots::slot(k).clone());
        if (pools && static_cast<int>(pools->size()) >= k) {
            _slots.back().fillFromMinerPool((*pools)[static_cast<std::size_t>(k - 1)]);
        }
    }

    auto* body = new QWidget;
    auto* outer = new QVBoxLayout(body);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(body);
    // A resizable widget lets the content follow the scroll area's width, while each row is capped
    // at 720 pixels below.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(8);
    auto* help = new QLabel(helpText(), content);
    help->setObjectName(QStringLiteral("poolHelp"));
    // Plain text keeps the braces of the patterns from being read as markup.
    help->setTextFormat(Qt::PlainText);
    help->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(help);
    for (int k = 1; k <= PoolChangeSlots::count; ++k) {
        // The row receives _slots[k - 1], which apply() later validates and copies, together with
        // the program-wide slot k.
        auto* row = new PoolCubitProvider(QStringLiteral("Pool %1").arg(k), k, _slots[static_cast<std::size_t>(k - 1)],
                                          PoolChangeSlots::slot(k), content);
        row->setMaximumWidth(720);
        column->addWidget(row);
    }
    // With minersCount 5 and modelLine "X" the caption reads "Configure pools for 5 miners X".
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
    // The trailing stretch keeps the rows and the button at the top when the page is taller than
    // its content.
    column->addStretch(1);
    scroll->setWidget(content);
    outer->addWidget(scroll);
    setBody(body);

    connect(applyButton, &QPushButton::clicked, this, &PoolSettingsPage::apply);
}

QCoro::Task<std::optional<ChangePoolsTarget>> PoolSettingsPage::open(Navigator* navigator, int minersCount,
                                                                     QString modelLine,
                                                                     std::optional<std::vector<MinerPool>> pools) {
    // Without a navigator no page is created and the caller gets none.
    if (navigator == nullptr) co_return std::nullopt;
    auto* page = new PoolSettingsPage(minersCount, std::move(modelLine), std::move(pools));
    // Suspends until the page is popped; a pop without a ChangePoolsTarget, such as the back
    // action, gives a value that fails the check below.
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
    for (auto& slot : _slots) {
        // Stops at the first slot whose validate() gives a true result, leaving the page open.
        if (slot.validate()) return;
    }
    ChangePoolsTarget target;
    // Indexing 0 to 2 needs PoolChangeSlots::count to be at least 3.
    target.pool1 = _slots[0].clone();
    target.pool2 = _slots[1].clone();
    target.pool3 = _slots[2].clone();
    // Without a navigator above the page nothing is popped and the page stays open.
    if (auto* navigator = Navigator::of(this)) navigator->pop(QVariant::fromValue(target));
}
