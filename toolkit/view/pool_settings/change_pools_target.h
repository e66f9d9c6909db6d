#pragma once

#include <optional>
#include <vector>

#include "toolkit_services/models/tasks/implementations/change_pools_task/pool_change.h"

// What the pools page returns: the changes of pools 1, 2 and 3.
struct ChangePoolsTarget {
    PoolChange pool1 = PoolChange::empty();
    PoolChange pool2 = PoolChange::empty();
    PoolChange pool3 = PoolChange::empty();

    // The three changes in slot order, as the miners service takes them.
    std::vector<std::optional<PoolChange>> toList() const { return {pool1, pool2, pool3}; }
};
