#pragma once

#include <QString>

// The action for one pool slot of a pools change.
enum class PoolMarker {
    edit,   // write the slot from the change
    skip,   // leave the miner's pool in the slot unchanged
    empty,  // clear the slot
};

// "PoolMarker." followed by the value's name.
QString poolMarkerToString(PoolMarker marker);
