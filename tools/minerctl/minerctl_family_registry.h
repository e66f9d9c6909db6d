#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>

#include "toolkit_services/models/miners/base/miner.h"

class SettingsService;

// The firmware families minerctl can drive. Each family registers itself in
// its own source file (family_<name>.cpp) with a static Registrar.
class MinerctlFamilyRegistry {
public:
    using Factory =
        std::function<std::shared_ptr<Miner>(const QString& address, const NetworkRange& range, SettingsService*)>;

    struct Registrar {
        Registrar(const QString& name, Factory factory);
    };

    static MinerctlFamilyRegistry& instance();

    void add(const QString& name, Factory factory);
    // nullptr when no family has that name.
    const Factory* find(const QString& name) const;
    QStringList names() const;

private:
    std::map<QString, Factory> _families;
};
