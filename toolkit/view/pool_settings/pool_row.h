#pragma once

#include <QWidget>

#include <vector>

#include "toolkit_services/models/tasks/implementations/change_pools_task/pool_marker.h"
#include "toolkit_services/util/stream_subscription.h"

class PoolChange;
class PoolErrCubit;
class PoolMarkerCubit;
class QComboBox;
class QLabel;

// One slot of the pools page: the title and the action drop-down, then, for
// "Edit", the inputs "Pool address", "Worker" (filtered, with a length
// counter) and "Password" (hidden, with a reveal action), and the row's
// message in red. The row shows `shown`, the page's own copy of the slot
// (with one miner's pool over it): every change is stored there, and in the
// program-wide slot `kept` at once, and the validation of `shown` is
// published to the message holder. So `kept` holds only what the operator
// chose and typed, never a miner's pool that was merely shown.
//
// Object names, N being the slot number: "poolRowN", "poolTitleN",
// "poolMarkerN", "poolInputsN", "poolAddressN", "poolWorkerN",
// "poolWorkerCounterN", "poolPasswordN" (a SecretLineEdit), "poolErrorN".
class PoolRow : public QWidget {
    Q_OBJECT
public:
    // Both slots and both holders must outlive the row.
    PoolRow(const QString& title, int number, PoolChange& shown, PoolChange& kept, PoolErrCubit& errors,
            PoolMarkerCubit& marker, QWidget* parent = nullptr);

    // The actions of the drop-down, in order: edit, skip, empty.
    struct Item {
        QString text;
        PoolMarker marker;
    };
    static const std::vector<Item>& dropdownItems();

private:
    void showMarker(PoolMarker marker);

    PoolChange& _slot;
    PoolChange& _kept;
    PoolErrCubit& _errors;
    PoolMarkerCubit& _marker;
    QComboBox* _actions;
    QWidget* _inputs;
    QLabel* _counter;
    StreamSubscription _markerSubscription;
};
