#pragma once

#include <memory>
#include <vector>

#include "toolkit/bloc/item_configuration.h"

#include "toolkit_services/util/stream_subject.h"

// A column settings list: list order is display order; every index is a valid
// description index and occurs once.
using ItemConfigurations = std::vector<ItemConfiguration>;
// The list being edited, shared by a table and its configuration overlay.
using ItemConfigurationsSubject = StreamSubject<ItemConfigurations>;

// The edits of a column settings list. Every function builds a new list.
class ItemConfigurationList {
public:
    static ItemConfiguration entry(int configurationIndex, bool isVisible);
    // n entries, entry p with index p, visible.
    static ItemConfigurations defaults(int count);
    // ItemConfiguration::normalized: indexes outside 0..count-1 and repeated
    // indexes dropped (the first one kept), then every missing index appended.
    static ItemConfigurations normalized(const ItemConfigurations& list, int count);
    // The list after dragging the row at `from` onto the row at `to`: the row
    // goes to `to` when it came from below, to `to - 1` when from above.
    // Nothing changes for a drop on its own place or outside the list.
    static ItemConfigurations moved(const ItemConfigurations& list, int from, int to);
    // The same list with the entry at `position` shown or hidden.
    static ItemConfigurations withVisibility(const ItemConfigurations& list, int position, bool isVisible);
    // The positions of the shown entries' indexes, in list order.
    static std::vector<int> visibleIndexes(const ItemConfigurations& list);
    static bool equal(const ItemConfigurations& a, const ItemConfigurations& b);
};
