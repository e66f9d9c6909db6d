#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <vector>

// One column setting of a table (in the miners export: one field setting):
// the index of the column in the table's description list, and whether it is
// shown. A column settings list is ordered: list order is display order.
// JSON {"configurationIndex": integer, "isVisible": boolean}.
struct ItemConfiguration {
    int64_t configurationIndex = 0;
    bool isVisible = true;

    nlohmann::ordered_json toJson() const;
    // Both keys are required, of exactly these types ("configurationIndex" an
    // integer, not a floating-point number). Throws std::invalid_argument.
    static ItemConfiguration fromJson(const nlohmann::ordered_json& json);

    // n entries, entry p with configurationIndex p, visible: every column in
    // description order.
    static std::vector<ItemConfiguration> defaultList(int64_t count);

    // The list made valid for `count` columns: entries whose index is not in
    // 0 .. count-1 are dropped, of entries with the same index the first is
    // kept, then every missing index is appended, visible, in index order.
    static std::vector<ItemConfiguration> normalized(const std::vector<ItemConfiguration>& list, int64_t count);

    bool operator==(const ItemConfiguration&) const = default;
};
