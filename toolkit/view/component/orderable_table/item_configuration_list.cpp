/*
 * Pure helpers over a column settings list: each takes a list and returns a new one, and an
 * out-of-range position or a no-op move returns the input unchanged instead of failing. defaults
 * and normalized forward to ItemConfiguration.
 */
#include "toolkit/view/component/orderable_table/item_configuration_list.h"

#include <algorithm>

ItemConfiguration ItemConfigurationList::entry(int configurationIndex, bool isVisible) {
    ItemConfiguration item;
    item.configurationIndex = configurationIndex;
    item.isVisible = isVisible;
    return item;
}

ItemConfigurations ItemConfigurationList::defaults(int count) { return ItemConfiguration::defaultList(count); }

ItemConfigurations ItemConfigurationList::normalized(const ItemConfigurations& list, int count) {
    return ItemConfiguration::normalized(list, count);
}

ItemConfigurations ItemConfigurationList::moved(const ItemConfigurations& list, int from, int to) {
    const int size = static_cast<int>(list.size());
    if (from < 0 || from >= size || to < 0 || to >= size || from == to) return list;
    ItemConfigurations result = list;
    const ItemConfiguration item = result[from];
    result.erase(result.begin() + from);
    // The erase shifts later entries up one, so a row coming from above is inserted at to - 1.
    // Example: [A,B,C,D], from 0 to 2: the erase gives [B,C,D], the insert at 1 gives [B,A,C,D],
    // so A sits just above C, the row it was dropped on. From 3 to 1 gives [A,D,B,C].
    const int target = from > to ? to : to - 1;
    result.insert(result.begin() + target, item);
    return result;
}

ItemConfigurations ItemConfigurationList::withVisibility(const ItemConfigurations& list, int position,
                                                         bool isVisible) {
    ItemConfigurations result = list;
    // A position outside the list leaves every entry as it was.
    if (position >= 0 && position < static_cast<int>(result.size())) result[position].isVisible = isVisible;
    return result;
}

std::vector<int> ItemConfigurationList::visibleIndexes(const ItemConfigurations& list) {
    std::vector<int> indexes;
    for (const auto& item : list) {
        if (item.isVisible) indexes.push_back(static_cast<int>(item.configurationIndex));
    }
    return indexes;
}

bool ItemConfigurationList::equal(const ItemConfigurations& a, const ItemConfigurations& b) {
    return a == b;
}
