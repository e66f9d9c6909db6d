/*
 * Registers the "avalon" family while statics are initialized, so minerctl's registry can build an
 * Avalon for an address, range and settings.
 */
#include "toolkit_services/models/miners/implementations/avalon.h"
#include "tools/minerctl/minerctl_family_registry.h"

namespace {

const MinerctlFamilyRegistry::Registrar registrar(
    QStringLiteral("avalon"), [](const QString& address, const NetworkRange& range, SettingsService* settings) {
        return std::make_shared<Avalon>(address, range, settings);
    });

}  // namespace
