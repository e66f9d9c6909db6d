#pragma once

#include "toolkit_services/models/tasks/implementations/change_pools_task/pool_change.h"

// The pools page's three slots: program-wide, each created at its first use
// as an empty change (marker skip, empty texts) and kept for the whole run,
// so that the page offers the actions and texts entered last time. Every
// edit on the page is stored here at once. Main thread only.
class PoolChangeSlots {
public:
    static constexpr int count = 3;

    // Slot 1, 2 or 3.
    static PoolChange& slot(int number);
    // Back to three empty changes (tests).
    static void resetForTesting();
};
