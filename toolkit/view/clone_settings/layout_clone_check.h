#pragma once

#include "toolkit/view/clone_settings/checked_row.h"
#include "toolkit_services/util/stream_subscription.h"

class CloneLayoutCheckboxCubit;

// The clone page's layout option: "Layout (widget positions)" with a box
// that follows the holder; without a layout the box is disabled and the
// grey label says so. A click on the row switches the holder.
// Object names: "cloneLayoutRow", "cloneLayoutCheck".
class LayoutCloneCheck : public CheckedRow {
    Q_OBJECT
public:
    // The holder must outlive the row's use of it (it may be destroyed first).
    explicit LayoutCloneCheck(CloneLayoutCheckboxCubit& holder, QWidget* parent = nullptr);

    static QString labelText(bool hasLayout);

private:
    StreamSubscription _subscription;
};
