#pragma once

#include <QString>

#include <QCoroTask>

#include <chrono>
#include <memory>
#include <optional>

#include "toolkit_services/models/common/miner_type_enum.h"
#include "toolkit_services/models/network_range/network_range.h"

class Miner;
class ProbeWarnings;
class SettingsService;

// Probes one address and builds the miner object of the detected family
// (main thread). Each front end creates one and gives it to the task service.
//
// The probe (MinerProbe) runs on the worker pool with the application
// settings current when it starts. A probe still running after 15 s and
// after 30 s logs a warning on the "minerDiscoverer" logger.
class MinerDiscoverer {
public:
    explicit MinerDiscoverer(SettingsService* settingsService);
    virtual ~MinerDiscoverer();

    MinerDiscoverer(const MinerDiscoverer&) = delete;
    MinerDiscoverer& operator=(const MinerDiscoverer&) = delete;

    // A new miner, the existing one (nothing answered), or nullptr. Fails only
    // when its worker fails or a statistics read raises. Virtual so tests can
    // stand in for the network.
    //   - the verdict equals the existing miner's type: the existing miner is
    //     refreshed in full and the answer is nullptr;
    //   - no verdict (nothing answered, not admitted): the existing miner;
    //   - otherwise a new miner of the verdict, refreshed in full, when it
    //     then has a model (else it is disposed and the answer is nullptr).
    virtual QCoro::Task<std::shared_ptr<Miner>> discoverMiner(std::shared_ptr<Miner> existing, QString ip,
                                                              NetworkRange range);

    // The delays of the two "not detected" warnings (15 s and 30 s); for tests.
    void setWarningDelays(std::chrono::milliseconds first, std::chrono::milliseconds second);

    // The miner object for a verdict (the generic cgminer-API miner for unknown).
    static std::shared_ptr<Miner> createMiner(MinerTypeEnum type, const QString& ip, const NetworkRange& range,
                                              SettingsService* settingsService);

protected:
    SettingsService* settingsService() const { return _settingsService; }

private:
    // The probe's verdict for the address: the admitted family, or none.
    // Throws only the worker pool's failures.
    QCoro::Task<std::optional<MinerTypeEnum>> probe(const QString& ip, const NetworkRange& range) const;

    SettingsService* _settingsService;
    std::shared_ptr<ProbeWarnings> _warnings;
};
