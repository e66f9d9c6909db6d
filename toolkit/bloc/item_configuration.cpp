/*
 * Converts one column setting to and from JSON and builds column lists: defaultList gives every
 * column in index order, and normalized repairs a stored list so that it holds each index below
 * count exactly once, keeping the stored order and visibility of the entries it keeps.
 */
#include "toolkit/bloc/item_configuration.h"

#include <stdexcept>

nlohmann::ordered_json ItemConfiguration::toJson() const {
    // ordered_json keeps insertion order, so the written object always has configurationIndex
    // before isVisible.
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    json["configurationIndex"] = configurationIndex;
    json["isVisible"] = isVisible;
    return json;
}

ItemConfiguration ItemConfiguration::fromJson(const nlohmann::ordered_json& json) {
    if (!json.is_object()) throw std::invalid_argument("ItemConfiguration: expected a JSON object");
    const auto index = json.find("configurationIndex");
    if (index == json.end() || !(index->is_number_integer() || index->is_number_unsigned())) {
        throw std::invalid_argument("ItemConfiguration: \"configurationIndex\" must be an integer");
    }
    const auto visible = json.find("isVisible");
    if (visible == json.end() || !visible->is_boolean()) {
        throw std::invalid_argument("ItemConfiguration: \"isVisible\" must be a boolean");
    }
    // Non-negative JSON integers are held as unsigned, so this catches values such as 2^63 that
    // get<int64_t> below could not represent; negative integers are held as signed and pass this
    // check.
    if (index->is_number_unsigned() && index->get<uint64_t>() > static_cast<uint64_t>(INT64_MAX)) {
        throw std::invalid_argument("ItemConfiguration: \"configurationIndex\" out of range");
    }
    return ItemConfiguration{index->get<int64_t>(), visible->get<bool>()};
}

std::vector<ItemConfiguration> ItemConfiguration::defaultList(int64_t count) {
    std::vector<ItemConfiguration> list;
    for (int64_t i = 0; i < count; ++i) list.push_back(ItemConfiguration{i, true});
    return list;
}

std::vector<ItemConfiguration> ItemConfiguration::normalized(const std::vector<ItemConfiguration>& list,
                                                             int64_t count) {
    // Example: count 3 with [{2,false},{5,true},{2,true}] keeps {2,false}, drops 5 and the second
    // 2, then appends {0,true} and {1,true}. A count of zero or less keeps nothing, since every
    // index then fails the range test.
    std::vector<bool> seen(static_cast<size_t>(count > 0 ? count : 0), false);
    std::vector<ItemConfiguration> result;
    for (const ItemConfiguration& entry : list) {
        if (entry.configurationIndex < 0 || entry.configurationIndex >= count) continue;
        const auto at = static_cast<size_t>(entry.configurationIndex);
        if (seen[at]) continue;
        seen[at] = true;
        result.push_back(entry);
    }
    for (int64_t i = 0; i < count; ++i) {
        if (!seen[static_cast<size_t>(i)]) result.push_back(ItemConfiguration{i, true});
    }
    return result;
}
