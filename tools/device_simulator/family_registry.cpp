/*
 * Keeps a process-wide, mutex-guarded map from family name to factory, filled by static
 * registrations and read when a device is created by name.
 */
#include "tools/device_simulator/family_registry.h"

#include <map>
#include <mutex>
#include <stdexcept>

namespace device_simulator {

namespace {

struct Registry {
    std::mutex mutex;
    std::map<QString, FamilyRegistry::Factory> factories;
};

Registry& registry() {
    static Registry r;  // built on first use, so static registrations in any order work
    return r;
}

}  // namespace

void FamilyRegistry::add(const QString& name, Factory factory) {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    // A second registration under the same name replaces the first.
    r.factories[name] = std::move(factory);
}

bool FamilyRegistry::contains(const QString& name) {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    return r.factories.count(name) > 0;
}

QStringList FamilyRegistry::names() {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    QStringList out;
    // std::map keeps its keys ordered, so the names come back sorted.
    for (const auto& entry : r.factories) out.append(entry.first);
    return out;
}

std::unique_ptr<DeviceFamily> FamilyRegistry::create(const QString& name, const nlohmann::ordered_json& config) {
    // The factory is copied out under the lock and called after the lock is released, so a factory
    // that itself calls into the registry cannot deadlock on the non-recursive mutex.
    Factory factory;
    {
        auto& r = registry();
        std::lock_guard lock(r.mutex);
        const auto it = r.factories.find(name);
        if (it == r.factories.end()) throw std::invalid_argument("unknown device family \"" + name.toStdString() + "\"");
        factory = it->second;
    }
    auto family = factory(config);
    // A factory that returns null is reported as an error instead of handing a null family to the
    // caller.
    if (!family) throw std::invalid_argument("device family \"" + name.toStdString() + "\" made no device");
    return family;
}

}  // namespace device_simulator
