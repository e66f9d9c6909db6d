/*
 * Holds the three program-wide pool changes in a function-local static array. Each one is created
 * as an empty change at its first request, and references to it are handed out.
 */
#include "toolkit/view/pool_settings/pool_change_slots.h"

#include <array>
#include <optional>
#include <stdexcept>

namespace {

std::array<std::optional<PoolChange>, PoolChangeSlots::count>& slotValues() {
    static std::array<std::optional<PoolChange>, PoolChangeSlots::count> values;
    return values;
}

}  // namespace

PoolChange& PoolChangeSlots::slot(int number) {
    // Slot 1 maps to index 0; any number outside 1 to 3 throws.
    if (number < 1 || number > count) throw std::out_of_range("pool slot number");
    auto& value = slotValues()[static_cast<std::size_t>(number - 1)];
    if (!value) value.emplace(PoolChange::empty());
    return *value;
}

void PoolChangeSlots::resetForTesting() {
    // Destroys each stored change; the next slot() call creates a fresh empty one, and references
    // taken earlier must not be used.
    for (auto& value : slotValues()) value.reset();
}
