#pragma once

#include <QString>

#include <QCoroTask>

#include <memory>

#include "toolkit_services/models/network_range/network_range.h"

class Miner;
class SettingsService;

// Probes one address and builds the miner object of the detected family
// (main thread). Each front end creates one and gives it to the task service.
class MinerDiscoverer {
public:
    explicit MinerDiscoverer(SettingsService* settingsService) : _settingsService(settingsService) {}
    virtual ~MinerDiscoverer() = default;

    MinerDiscoverer(const MinerDiscoverer&) = delete;
    MinerDiscoverer& operator=(const MinerDiscoverer&) = delete;

    // A new miner, the existing one (nothing answered), or nullptr. Fails only
    // when its worker fails or a statistics read raises. Virtual so tests can
    // stand in for the network.
    virtual QCoro::Task<std::shared_ptr<Miner>> discoverMiner(std::shared_ptr<Miner> existing, QString ip,
                                                              NetworkRange range);

protected:
    SettingsService* settingsService() const { return _settingsService; }

private:
    SettingsService* _settingsService;
};
