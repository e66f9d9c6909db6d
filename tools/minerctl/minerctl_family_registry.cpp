/*
 * Holds the name-to-factory map that each family's static Registrar fills before main. instance()
 * uses a function-local static, so the map exists whatever order the registrars are constructed
 * in. Because the map is a std::map, names() comes out sorted.
 */
#include "tools/minerctl/minerctl_family_registry.h"

MinerctlFamilyRegistry::Registrar::Registrar(const QString& name, Factory factory) {
    MinerctlFamilyRegistry::instance().add(name, std::move(factory));
}

MinerctlFamilyRegistry& MinerctlFamilyRegistry::instance() {
    static MinerctlFamilyRegistry registry;
    return registry;
}

// Registering the same name again replaces the earlier factory.
void MinerctlFamilyRegistry::add(const QString& name, Factory factory) { _families[name] = std::move(factory); }

const MinerctlFamilyRegistry::Factory* MinerctlFamilyRegistry::find(const QString& name) const {
    auto it = _families.find(name);
    // The pointer points into the map and stays valid while the entry is not erased.
    return it == _families.end() ? nullptr : &it->second;
}

QStringList MinerctlFamilyRegistry::names() const {
    QStringList names;
    // The names follow the map's key order, which is what the "unknown family" message lists.
    for (const auto& [name, factory] : _families) names.append(name);
    return names;
}
