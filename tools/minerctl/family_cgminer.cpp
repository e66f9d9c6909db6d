/*
 * Registers the "cgminer" family while statics are initialized, so minerctl's registry can build a
 * Cgminer for an address, range and settings.
 */
#include "toolkit_services/models/miners/implementations/cgminer.h"
#include "tools/minerctl/minerctl_family_registry.h"

namespace {

const MinerctlFamilyRegistry::Registrar registrar(
    QStringLiteral("cgminer"), [](const QString& address, const NetworkRange& range, SettingsService* settings) {
        return std::make_shared<Cgminer>(address, range, settings);
    });

}  // namespace
