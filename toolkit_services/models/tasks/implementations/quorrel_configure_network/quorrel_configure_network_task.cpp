/*
 * Applies each miner's CSV network change. It finds the change by the miner's address, merges it
 * over the miner's current "network" settings, and sends only that key. The miner and the device's
 * restart answer are then handed to the restart step.
 */
#include "toolkit_services/models/tasks/implementations/quorrel_configure_network/quorrel_configure_network_task.h"

#include "toolkit_services/exceptions/app_exception.h"
#include "toolkit_services/models/miners/implementations/quorrel.h"

using nlohmann::ordered_json;

QuorrelConfigureNetworkTask::QuorrelConfigureNetworkTask(MinersMap miners, Changes changes, bool quiet)
    : VoidResultMinersTask(std::move(miners), quiet, QStringLiteral("Configure network")),
      _changes(std::move(changes)) {}

QCoro::Task<MinerRestartPair> QuorrelConfigureNetworkTask::iterate(int, std::shared_ptr<Miner> miner) {
    auto quorrel = std::dynamic_pointer_cast<Quorrel>(miner);
    if (!quorrel) {
        throw AppException(QStringLiteral("Network configuration is not supported for ") +
                           getStringValue(miner->type()) + QStringLiteral(" miner"));
    }
    // Looked up by the miner's ip text exactly, so the CSV's current ip must match it, including
    // any ":port".
    const auto change = _changes.find(miner->ip());
    if (change == _changes.end()) {
        throw AppException(QStringLiteral("Network configuration not found for miner with ip ") + miner->ip());
    }
    std::optional<ordered_json> network;
    // Only an object-valued "network" inside object settings is used. Anything else leaves network
    // empty, which makes toSettingsConfig return none and leads to the error below.
    if (const auto& settings = quorrel->settings(); settings && settings->is_object()) {
        if (const auto found = settings->find("network"); found != settings->end() && found->is_object()) {
            network = *found;
        }
    }
    const auto record = change->second.toSettingsConfig(network);
    if (!record) {
        throw AppException(QStringLiteral("Can not create network configuration due settings not received for miner ") +
                           miner->ip());
    }
    ordered_json body = ordered_json::object();
    body["network"] = record->toJson();
    const MinerRestartResponse response = co_await quorrel->updateSettings(std::move(body));
    co_return MinerRestartPair(miner, response);
}
