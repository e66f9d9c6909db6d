/*
 * Turns a pool marker into its text, "PoolMarker." followed by the value's name.
 */
#include "toolkit_services/models/tasks/implementations/change_pools_task/pool_marker.h"

QString poolMarkerToString(PoolMarker marker) {
    switch (marker) {
        case PoolMarker::edit:
            return QStringLiteral("PoolMarker.edit");
        case PoolMarker::skip:
            return QStringLiteral("PoolMarker.skip");
        case PoolMarker::empty:
            return QStringLiteral("PoolMarker.empty");
    }
    // Reached only by a value outside the three named markers.
    return QStringLiteral("PoolMarker.unknown");
}
