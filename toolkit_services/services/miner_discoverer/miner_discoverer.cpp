/*
 * Turns one address into a miner object. probe() builds a probe request from the current settings
 * and runs it on the worker pool, while a ProbeWarnings watch logs if the probe takes too long.
 * discoverMiner() compares the verdict with the existing miner and then refreshes that miner,
 * returns it unchanged, or creates and refreshes a new one through createMiner(). The warnings
 * object is shared: setWarningDelays() replaces it, and each discovery keeps its own reference.
 */
#include "toolkit_services/services/miner_discoverer/miner_discoverer.h"

#include <exception>
#include <utility>

#include "toolkit_services/exceptions/app_exception.h"
#include "toolkit_services/models/miners/base/miner.h"
#include "toolkit_services/models/miners/implementations/antminer.h"
#include "toolkit_services/models/miners/implementations/avalon.h"
#include "toolkit_services/models/miners/implementations/cgminer.h"
#include "toolkit_services/models/miners/implementations/quorrel.h"
#include "toolkit_services/models/miners/implementations/whats_miner.h"
#include "toolkit_services/services/isolate_service/isolate_service.h"
#include "toolkit_services/services/logging_service/app_logger.h"
#include "toolkit_services/services/miner_discoverer/miner_probe.h"
#include "toolkit_services/services/miner_discoverer/probe_warnings.h"
#include "toolkit_services/services/settings_service/settings_service.h"

namespace {

const AppLogger& logger() {
    // A function-local static, created on first use; the logger looks up the logging service on
    // each call.
    static const AppLogger value(LoggerNamesEnum::minerDiscoverer);
    return value;
}

std::vector<ProbeWarnings::Stage> warningStages(std::chrono::milliseconds first, std::chrono::milliseconds second) {
    return {{first, QStringLiteral("miner not detected in 15 seconds")},
            {second, QStringLiteral("miner not detected in 30 seconds!")}};
}

// An already-finished task, so probe() can return its usual task type when the address cannot be
// probed.
QCoro::Task<std::optional<MinerTypeEnum>> noVerdict() { co_return std::nullopt; }

}  // namespace

MinerDiscoverer::MinerDiscoverer(SettingsService* settingsService)
    : _settingsService(settingsService),
      _warnings(ProbeWarnings::create(warningStages(std::chrono::seconds(15), std::chrono::seconds(30)))) {}

MinerDiscoverer::~MinerDiscoverer() = default;

void MinerDiscoverer::setWarningDelays(std::chrono::milliseconds first, std::chrono::milliseconds second) {
    // Discoveries already running keep the old object through their own shared pointer.
    _warnings = ProbeWarnings::create(warningStages(first, second));
}

std::shared_ptr<Miner> MinerDiscoverer::createMiner(MinerTypeEnum type, const QString& ip, const NetworkRange& range,
                                                    SettingsService* settingsService) {
    switch (type) {
        case MinerTypeEnum::quorrel: return std::make_shared<Quorrel>(ip, range, settingsService);
        case MinerTypeEnum::stockAntminer: return std::make_shared<Antminer>(ip, range, settingsService);
        case MinerTypeEnum::avalon: return std::make_shared<Avalon>(ip, range, settingsService);
        case MinerTypeEnum::whatsMiner: return std::make_shared<WhatsMiner>(ip, range, settingsService);
        case MinerTypeEnum::unknown: break;
    }
    // Reached for unknown, and for any value the switch does not list.
    return std::make_shared<Cgminer>(ip, range, settingsService);
}

QCoro::Task<std::optional<MinerTypeEnum>> MinerDiscoverer::probe(const QString& ip, const NetworkRange& range) const {
    // Read once; the request takes its values from these settings, so later changes do not affect
    // a probe that has started.
    const AppSettings& settings =
        _settingsService ? _settingsService->currentSettings() : AppSettings::defaults();
    auto request = MinerProbe::requestFor(ip, range, settings);
    // An address or port that requestFor() rejects gives no verdict without touching the pool.
    if (!request) return noVerdict();
    auto* pool = IsolateService::instance();
    // A missing pool throws, unlike a bad address, which gives no verdict.
    if (!pool) throw AppException(QStringLiteral("Worker pool is not initialized"), nullptr, true);
    return pool->runIsolated<std::optional<MinerTypeEnum>>(MinerProbe::job(std::move(*request)));
}

QCoro::Task<std::shared_ptr<Miner>> MinerDiscoverer::discoverMiner(std::shared_ptr<Miner> existing, QString ip,
                                                                   NetworkRange range) {
    // Nothing of `this` is touched after the first suspension but through these.
    SettingsService* settingsService = _settingsService;
    std::shared_ptr<ProbeWarnings> warnings = _warnings;

    logger().t(QStringLiteral("start miner discovering"), nullptr, ip);
    std::optional<MinerTypeEnum> verdict;
    {
        // The watch is scoped to the probe's co_await alone.
        ProbeWarnings::Watch watch = warnings->watch(ip);
        verdict = co_await probe(ip, range);
    }

    // The same family is already known, so it is refreshed in place; nullptr tells the caller that
    // nothing new was created.
    if (existing && verdict && *verdict == existing->type()) {
        logger().t(QStringLiteral("already present in the list - ") + minerTypeJsonName(*verdict), nullptr, ip);
        co_await existing->updateStatisticsInfo(true);
        existing->takeReadings();
        co_return std::shared_ptr<Miner>();
    }
    // Nothing answered, or the family is not admitted: the existing miner is returned as it is,
    // which may be null.
    if (!verdict) {
        logger().t(QStringLiteral("no miner detected"), nullptr, ip);
        co_return existing;
    }

    logger().t(QStringLiteral("miner type detected - ") + minerTypeJsonName(*verdict) + QStringLiteral(". Updating stats"),
               nullptr, ip);
    std::shared_ptr<Miner> miner = createMiner(*verdict, ip, range, settingsService);
    // A failed refresh disposes the new miner before the error reaches the caller.
    std::exception_ptr failure;
    try {
        co_await miner->updateStatisticsInfo(true);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        miner->dispose();
        std::rethrow_exception(failure);
    }
    logger().t(QStringLiteral("miner stats update completed"), nullptr, ip);
    // A miner still without a model after the refresh is disposed, and nullptr is returned.
    if (miner->model()) {
        miner->takeReadings();
        co_return miner;
    }
    miner->dispose();
    co_return std::shared_ptr<Miner>();
}
