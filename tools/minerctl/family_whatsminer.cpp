#include "toolkit_services/models/miners/implementations/whats_miner.h"
#include "tools/minerctl/minerctl_family_registry.h"

namespace {

const MinerctlFamilyRegistry::Registrar registrar(
    QStringLiteral("whatsminer"), [](const QString& address, const NetworkRange& range, SettingsService* settings) {
        return std::make_shared<WhatsMiner>(address, range, settings);
    });

}  // namespace
