#pragma once

#include <QWidget>

#include <memory>

#include "toolkit_services/util/stream_subscription.h"

class MinersCubit;
class QLabel;
struct MinersCubitState;

// The lock counts of the title bar, rebuilt with every state of the miners
// list: a closed lock and the number of locked miners when there are any,
// then, 10 units further, an open lock and the number of unlocked ones when
// there are any. The numbers are named "Locked miners: N" and "Unlocked
// miners: N". Object names: "lockedCount", "unlockedCount".
class UnlockCounter : public QWidget {
    Q_OBJECT
public:
    explicit UnlockCounter(std::shared_ptr<MinersCubit> miners, QWidget* parent = nullptr);

    void showState(const MinersCubitState& state);

private:
    QLabel* _lockedIcon;
    QLabel* _locked;
    QWidget* _gap;
    QLabel* _unlockedIcon;
    QLabel* _unlocked;
    StreamSubscription _subscription;
};
