#include <QCoroTimer>

#include <chrono>

#include "toolkit_services/models/miners/implementations/whats_miner.h"
#include "tools/minerctl/minerctl_family_registry.h"

namespace {

// minerctl prints the readings as soon as an operation ends; a forced refresh
// here also waits for the background read of the pools page, so the printed
// readings hold the pools and nothing is left running at exit.
class MinerctlWhatsMiner : public WhatsMiner {
public:
    using WhatsMiner::WhatsMiner;

    QCoro::Task<void> updateStatisticsInfo(bool force) override {
        const auto keep = std::static_pointer_cast<MinerctlWhatsMiner>(shared_from_this());
        co_await WhatsMiner::updateStatisticsInfo(force);
        // The read ends on its own (the client's timeouts bound it).
        while (force && poolsReadPending()) co_await QCoro::sleepFor(std::chrono::milliseconds(5));
    }
};

const MinerctlFamilyRegistry::Registrar registrar(
    QStringLiteral("whatsminer"), [](const QString& address, const NetworkRange& range, SettingsService* settings) {
        return std::make_shared<MinerctlWhatsMiner>(address, range, settings);
    });

}  // namespace
