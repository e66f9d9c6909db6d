#pragma once

#include <QString>

#include <vector>

#include "tools/device_simulator/fault_rule.h"

namespace device_simulator {

// The fault rules that make a device's main statistics reads fail for their
// next n uses: the QuorrelOS summary (answered 500), the cgminer "stats"
// command of the cgminer-based families and the WhatsMiner cgminer
// "summary" and status page (connection closed, or 500).
class StatisticsFailure {
public:
    // Throws std::invalid_argument for a family without statistics reads.
    static std::vector<FaultRule> rules(const QString& family, int reads);
};

}  // namespace device_simulator
