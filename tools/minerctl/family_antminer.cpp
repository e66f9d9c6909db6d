/*
 * Registers the "antminer" family while statics are initialized, so minerctl can build an Antminer
 * for an address, range and settings.
 */
#include "toolkit_services/models/miners/implementations/antminer.h"
#include "tools/minerctl/minerctl_family_registry.h"

namespace {

// The factory runs only when main looks up this name. Until then, this object does nothing beyond
// adding the entry.
const MinerctlFamilyRegistry::Registrar registrar(
    QStringLiteral("antminer"), [](const QString& address, const NetworkRange& range, SettingsService* settings) {
        return std::make_shared<Antminer>(address, range, settings);
    });

}  // namespace
