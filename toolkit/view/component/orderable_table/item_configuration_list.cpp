#include "toolkit/view/component/orderable_table/item_configuration_list.h"

#include <algorithm>

ItemConfiguration ItemConfigurationList::entry(int configurationIndex, bool isVisible) {
    ItemConfiguration item;
    item.configurationIndex = configurationIndex;
    item.isVisible = isVisible;
    return item;
}

ItemConfigurations ItemConfigurationList::defaults(int count) {
    ItemConfigurations list;
    list.reserve(std::max(count, 0));
    for (int p = 0; p < count; ++p) list.push_back(entry(p, true));
    return list;
}

ItemConfigurations ItemConfigurationList::normalized(const ItemConfigurations& list, int count) {
    ItemConfigurations result;
    std::vector<bool> seen(std::max(count, 0), false);
    for (const auto& item : list) {
        const int index = item.configurationIndex;
        if (index < 0 || index >= count || seen[index]) continue;
        seen[index] = true;
        result.push_back(item);
    }
    for (int index = 0; index < count; ++index) {
        if (!seen[index]) result.push_back(entry(index, true));
    }
    return result;
}

ItemConfigurations ItemConfigurationList::moved(const ItemConfigurations& list, int from, int to) {
    const int size = static_cast<int>(list.size());
    if (from < 0 || from >= size || to < 0 || to >= size || from == to) return list;
    ItemConfigurations result = list;
    const ItemConfiguration item = result[from];
    result.erase(result.begin() + from);
    const int target = from > to ? to : to - 1;
    result.insert(result.begin() + target, item);
    return result;
}

ItemConfigurations ItemConfigurationList::withVisibility(const ItemConfigurations& list, int position,
                                                         bool isVisible) {
    ItemConfigurations result = list;
    if (position >= 0 && position < static_cast<int>(result.size())) result[position].isVisible = isVisible;
    return result;
}

std::vector<int> ItemConfigurationList::visibleIndexes(const ItemConfigurations& list) {
    std::vector<int> indexes;
    for (const auto& item : list) {
        if (item.isVisible) indexes.push_back(item.configurationIndex);
    }
    return indexes;
}

bool ItemConfigurationList::equal(const ItemConfigurations& a, const ItemConfigurations& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const auto& x, const auto& y) {
        return x.configurationIndex == y.configurationIndex && x.isVisible == y.isVisible;
    });
}
