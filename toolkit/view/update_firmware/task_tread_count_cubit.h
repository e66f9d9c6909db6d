#pragma once

#include <QString>

#include <functional>
#include <memory>

#include "toolkit/bloc/cubit.h"

// The thread count of a firmware update: 0 means no limit ("Infinite"). Its
// text lives on in one process-wide field text ("3" at first use), so that
// the update page offers the last count again; after "Infinite" the text is
// empty. Main thread only.
class TaskTreadCountCubit : public Cubit<int> {
public:
    // The count the field text reads as, 0 when it does not read as one.
    static std::unique_ptr<TaskTreadCountCubit> create();

    // The process-wide field text.
    static const QString& text();
    // Back to "3" (tests).
    static void resetForTesting();

    // A count other than 0 is written into the text (unless it holds exactly
    // that already); 0 empties it. Then the count is published.
    void set(int count);
    // set(1), then asks the view to select the whole text.
    void setAndSelect();
    // What setAndSelect() calls to select the text.
    void setSelectHandler(std::function<void()> handler) { _select = std::move(handler); }

private:
    explicit TaskTreadCountCubit(int count) : Cubit(count) {}
    static QString& controller();

    std::function<void()> _select;
};
