#pragma once

#include <QString>

#include <optional>

// State of the mining process; the order (index) is the miner status sort key.
enum class MinerStateEnum {
    mining,
    initializing,
    starting,
    autoTuning,
    restarting,
    shuttingDown,
    stopped,
    failure,
};

inline constexpr int kMinerStateCount = 8;

int minerStateIndex(MinerStateEnum state);
// JSON text: the name, except "auto-tuning" and "shutting-down".
QString minerStateJsonText(MinerStateEnum state);
std::optional<MinerStateEnum> minerStateFromJsonText(const QString& text);
