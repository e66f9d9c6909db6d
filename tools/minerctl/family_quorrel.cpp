/*
 * Registers the "quorrel" family while statics are initialized, so minerctl's registry can build a
 * Quorrel for an address, range and settings.
 */
#include "toolkit_services/models/miners/implementations/quorrel.h"
#include "tools/minerctl/minerctl_family_registry.h"

namespace {

const MinerctlFamilyRegistry::Registrar registrar(
    QStringLiteral("quorrel"), [](const QString& address, const NetworkRange& range, SettingsService* settings) {
        return std::make_shared<Quorrel>(address, range, settings);
    });

}  // namespace
