#pragma once

#include <QString>

#include <QCoroTask>

#include <optional>
#include <vector>

#include "toolkit_services/dto/miner/avalon/avalon_cg_config_dto.h"
#include "toolkit_services/dto/miner/avalon/avalon_miner_info_dto.h"
#include "toolkit_services/models/miners/implementations/cgminer.h"
#include "toolkit_services/repositories/avalon/avalon_repository.h"

class SettingsService;

// An Avalon miner: statistics over the cgminer API (as Cgminer), miner
// information, pools and reboot through its plain-HTTP web interface.
// Takes no unlock and always counts as unlocked. The web client keeps the
// timeouts of its construction; the cgminer client follows the settings.
class Avalon : public Cgminer {
public:
    Avalon(QString ip, NetworkRange networkRange, SettingsService* settingsService);
    ~Avalon() override;

    // The cgminer refresh (which alone counts failed refreshes) and, when
    // forced, the miner information and the pool configuration, all at once.
    // A read that gives nothing keeps the value held.
    QCoro::Task<void> updateStatisticsInfo(bool force = false) override;
    // Never fails; forgets the pool configuration until the next forced refresh.
    QCoro::Task<void> reboot() override;
    // Sends the three pools with the held mode and reads them again; a
    // reboot is required.
    QCoro::Task<MinerRestartResponse> changePools(std::vector<std::optional<MinerPool>> pools) override;

    bool unlocked() const override;
    // "[Stock] " and the hardware type, else the Cgminer model.
    std::optional<QString> model() const override;
    // The miner information's version, else as Cgminer.
    std::optional<QString> firmware() const override;
    std::optional<std::vector<MinerPool>> pools() const override;

    const AvalonRepository& webRepository() const { return _webRepository; }
    const std::optional<AvalonMinerInfoDto>& minerInfo() const { return _minerInfo; }
    const std::optional<AvalonCgConfigDto>& cgConf() const { return _cgConf; }

private:
    AvalonRepository _webRepository;
    std::optional<AvalonMinerInfoDto> _minerInfo;
    std::optional<AvalonCgConfigDto> _cgConf;
};
