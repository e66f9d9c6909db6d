#pragma once

#include "toolkit/bloc/cubit.h"
#include "toolkit_services/models/tasks/implementations/change_pools_task/pool_marker.h"

// The action that one row of the pools page shows, skip at the start.
class PoolMarkerCubit : public Cubit<PoolMarker> {
public:
    PoolMarkerCubit() : Cubit(PoolMarker::skip) {}

    void set(PoolMarker marker) { publish(marker); }
};
