#pragma once

#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>

#include "tools/device_simulator/device_family.h"

namespace device_simulator {

// Family factories by name. A family file registers itself with a static
// FamilyRegistration, e.g. in my_family.cpp:
//   static const FamilyRegistration reg("cgminer", [](const nlohmann::ordered_json& config) {
//       return std::make_unique<CgminerFamily>(config);
//   });
// (The device_simulator library is an OBJECT library, so such files are
// always linked.)
class FamilyRegistry {
public:
    using Factory = std::function<std::unique_ptr<DeviceFamily>(const nlohmann::ordered_json& config)>;

    static void add(const QString& name, Factory factory);
    static bool contains(const QString& name);
    static QStringList names();
    // Throws std::invalid_argument for an unknown name.
    static std::unique_ptr<DeviceFamily> create(const QString& name, const nlohmann::ordered_json& config);
};

struct FamilyRegistration {
    FamilyRegistration(const QString& name, FamilyRegistry::Factory factory) {
        FamilyRegistry::add(name, std::move(factory));
    }
};

}  // namespace device_simulator
