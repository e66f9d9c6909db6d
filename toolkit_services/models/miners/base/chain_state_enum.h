#pragma once

#include <QString>

#include <optional>

// State of one hash-board chain; the order (index) is part of the chains sort key.
enum class ChainStateEnum {
    initializing,
    mining,
    stopped,
    failure,
    disconnected,
    disabled,
    unknown,
};

inline constexpr int kChainStateCount = 7;

int chainStateIndex(ChainStateEnum state);
// JSON text: the value's name.
QString chainStateJsonText(ChainStateEnum state);
std::optional<ChainStateEnum> chainStateFromJsonText(const QString& text);
