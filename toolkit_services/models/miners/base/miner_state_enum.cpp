/*
 * Maps miner states to and from their JSON texts through one table indexed by the enumerator's
 * value, so the table order must follow the enum order exactly.
 */
#include "toolkit_services/models/miners/base/miner_state_enum.h"

#include <array>

namespace {
// The size is fixed by kMinerStateCount, so eight texts pair with the eight enumerators by
// position.
constexpr std::array<const char*, kMinerStateCount> kJsonTexts{
    "mining", "initializing", "starting", "auto-tuning", "restarting", "shutting-down", "stopped", "failure"};
}

int minerStateIndex(MinerStateEnum state) { return static_cast<int>(state); }

QString minerStateJsonText(MinerStateEnum state) {
    // at() checks the index and throws std::out_of_range for a value outside the table.
    return QString::fromLatin1(kJsonTexts.at(static_cast<size_t>(minerStateIndex(state))));
}

// Linear search with exact, case-sensitive comparison; an unknown text, e.g. "Mining", gives none.
std::optional<MinerStateEnum> minerStateFromJsonText(const QString& text) {
    for (int i = 0; i < kMinerStateCount; ++i) {
        if (text == QLatin1String(kJsonTexts[static_cast<size_t>(i)])) return static_cast<MinerStateEnum>(i);
    }
    return std::nullopt;
}
