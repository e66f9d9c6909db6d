/*
 * Builds the title bar's lock counter: a row of two icon-and-number pairs with a fixed 10-unit gap
 * between them, rebuilt from each miners-cubit state. showState counts the unlocked miners and
 * takes the locked count as the rest of the list. It then writes both numbers and their accessible
 * names, and hides each pair whose count is zero.
 */
#include "toolkit/screens/main/unlock_counter.h"

#include <QHBoxLayout>
#include <QLabel>

#include "toolkit/app/app_colors.h"
#include "toolkit/bloc/miners_cubit.h"
#include "toolkit/util/app_icons.h"

UnlockCounter::UnlockCounter(std::shared_ptr<MinersCubit> miners, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("unlockCounter"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    const QColor grey = AppColors::of(AppColors::grey);
    // Each label is a child of this widget with white text and the given object name.
    auto label = [this](const char* name) {
        auto* l = new QLabel(this);
        l->setObjectName(QLatin1String(name));
        l->setStyleSheet(QStringLiteral("color: white;"));
        return l;
    };
    _lockedIcon = label("lockedIcon");
    _lockedIcon->setPixmap(AppIcons::pixmap(QStringLiteral("lock_closed"), grey, 20));
    _locked = label("lockedCount");
    _gap = new QWidget(this);
    _gap->setFixedWidth(10);
    _unlockedIcon = label("unlockedIcon");
    _unlockedIcon->setPixmap(AppIcons::pixmap(QStringLiteral("lock_open"), grey, 20));
    _unlocked = label("unlockedCount");
    for (QWidget* w : {static_cast<QWidget*>(_lockedIcon), static_cast<QWidget*>(_locked), _gap,
                       static_cast<QWidget*>(_unlockedIcon), static_cast<QWidget*>(_unlocked)}) {
        row->addWidget(w, 0, Qt::AlignVCenter);
    }
    if (miners) {
        showState(miners->state());
        _subscription = miners->listen([this](const MinersCubitState& state) { showState(state); });
    } else {
        // Without a cubit an empty default state is shown, so both pairs start hidden instead of
        // showing blank labels.
        showState(MinersCubitState{});
    }
}

void UnlockCounter::showState(const MinersCubitState& state) {
    int unlocked = 0;
    for (const auto& miner : state.miners) {
        // Null entries are not counted as unlocked, so they end up in the locked count.
        if (miner && miner->unlocked()) ++unlocked;
    }
    const int locked = static_cast<int>(state.miners.size()) - unlocked;
    _locked->setText(QString::number(locked));
    _unlocked->setText(QString::number(unlocked));
    // A bare number says nothing to a screen reader.
    _locked->setAccessibleName(QStringLiteral("Locked miners: %1").arg(locked));
    _unlocked->setAccessibleName(QStringLiteral("Unlocked miners: %1").arg(unlocked));
    _lockedIcon->setVisible(locked > 0);
    _locked->setVisible(locked > 0);
    // The gap goes with the unlocked pair, so no stray space trails the locked pair when nothing
    // is unlocked. With locked 0 and unlocked 3, the row shows the gap, the open lock and 3.
    _gap->setVisible(unlocked > 0);
    _unlockedIcon->setVisible(unlocked > 0);
    _unlocked->setVisible(unlocked > 0);
}
