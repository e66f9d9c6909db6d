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
// message in red. Every change is stored in the slot at once and its
// validation published to the message holder.
//
// Object names, N being the slot number: "poolRowN", "poolTitleN",
// "poolMarkerN", "poolInputsN", "poolAddressN", "poolWorkerN",
// "poolWorkerCounterN", "poolPasswordN" (a SecretLineEdit), "poolErrorN".
class PoolRow : public QWidget {
    Q_OBJECT
public:
    // The slot and both holders must outlive the row.
    PoolRow(const QString& title, int number, PoolChange& slot, PoolErrCubit& errors, PoolMarkerCubit& marker,
            QWidget* parent = nullptr);

    // The actions of the drop-down, in order: edit, skip, empty.
    struct Item {
        QString text;
        PoolMarker marker;
    };
    static const std::vector<Item>& dropdownItems();

private:
    void showMarker(PoolMarker marker);

    PoolChange& _slot;
    PoolErrCubit& _errors;
    PoolMarkerCubit& _marker;
    QComboBox* _actions;
    QWidget* _inputs;
    QLabel* _counter;
    StreamSubscription _markerSubscription;
};
