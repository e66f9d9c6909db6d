#pragma once

#include <QString>

#include <nlohmann/json.hpp>

#include <map>
#include <vector>

#include "tools/device_simulator/fault_rule.h"

namespace device_simulator {

// The description of one simulated device:
// {"family": "quorrel", "name": "q1", "address": "127.0.0.5",
//  "ports": {"http": 18080}, "config": {...}, "faults": [{...}]}
// Without "address" a free random loopback address is taken. "count": N (in
// a list) makes N such devices on consecutive addresses from "address"
// (addresses ending in .0 or .255 are skipped), named "<name>-1".."<name>-N".
struct DeviceDescription {
    QString family;
    QString name;     // empty: "<family>-<n>"
    QString address;  // empty: random 127.x.y.z
    std::map<QString, quint16> ports;  // per-role port overrides
    nlohmann::ordered_json config = nlohmann::ordered_json::object();
    std::vector<FaultRule> faults;

    static DeviceDescription fromJson(const nlohmann::ordered_json& json);
    // {"devices": [...]} or a bare array of device objects.
    static std::vector<DeviceDescription> listFromJson(const nlohmann::ordered_json& json);
};

}  // namespace device_simulator
