/*
 * Converts chain states to and from their JSON names through one name table indexed by the enum's
 * value, so the table must list the names in declaration order; text that matches no name gives no
 * state.
 */
#include "toolkit_services/models/miners/base/chain_state_enum.h"

#include <array>

namespace {
constexpr std::array<const char*, kChainStateCount> kNames{
    "initializing", "mining", "stopped", "failure", "disconnected", "disabled", "unknown"};
}

int chainStateIndex(ChainStateEnum state) { return static_cast<int>(state); }

QString chainStateJsonText(ChainStateEnum state) {
    return QString::fromLatin1(kNames.at(static_cast<size_t>(chainStateIndex(state))));
}

std::optional<ChainStateEnum> chainStateFromJsonText(const QString& text) {
    for (int i = 0; i < kChainStateCount; ++i) {
        if (text == QLatin1String(kNames[static_cast<size_t>(i)])) return static_cast<ChainStateEnum>(i);
    }
    return std::nullopt;
}
