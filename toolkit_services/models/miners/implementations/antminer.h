#pragma once

#include <QString>

#include <QCoroTask>

#include <optional>
#include <vector>

#include "toolkit_services/dto/miner/antminer/antminer_conf_dto.h"
#include "toolkit_services/dto/miner/antminer/miner_type_dto.h"
#include "toolkit_services/models/miners/implementations/cgminer.h"
#include "toolkit_services/repositories/antminer/antminer_repository.h"
#include "toolkit_services/util/stream_subscription.h"

class SettingsService;
struct AppSettings;

// A miner with the manufacturer's stock firmware: statistics over the
// cgminer API (as Cgminer), type, configuration, pools and reboot through the
// Digest-protected CGI programs of its web interface. Takes no unlock: every
// web request logs in with the application's login and password.
class Antminer : public Cgminer {
public:
    Antminer(QString ip, NetworkRange networkRange, SettingsService* settingsService);
    ~Antminer() override;

    // The cgminer refresh (which alone counts failed refreshes) and, when
    // forced, the system information, the configuration and the miner type,
    // all at once. A read that gives nothing keeps the value held.
    QCoro::Task<void> updateStatisticsInfo(bool force = false) override;
    // Never fails, whatever the device answers.
    QCoro::Task<void> reboot() override;
    // Sends the form, then the JSON when the form answer has no word "ok";
    // reads the configuration again. Neither a reboot nor a restart is required.
    QCoro::Task<MinerRestartResponse> changePools(std::vector<std::optional<MinerPool>> pools) override;
    // Cancels its own settings subscription, then as Cgminer.
    void dispose() override;

    // True once the system information has been read.
    bool unlocked() const override;
    // "[Stock] " and the system information's miner type, else the Cgminer model.
    std::optional<QString> model() const override;
    std::optional<std::vector<MinerPool>> pools() const override;
    // "aml", "bb", "cv", "xil" from the miner type's subtype, or none.
    std::optional<QString> platform() const override;

    // The control board is a CVITEK board.
    bool isCvitek() const;

    const AntminerRepository& webRepository() const { return _webRepository; }
    const std::optional<AntminerConfDto>& conf() const { return _conf; }
    const std::optional<QString>& systemInfoType() const { return _systemInfoType; }
    const std::optional<MinerTypeDto>& minerType() const { return _minerType; }

    // The control-board kind a subtype names, or none.
    static std::optional<QString> platformOf(const QString& subtype);
    // The answer to the pools form says "ok" as a word, in any letter case.
    static bool isFormAccepted(const QString& answer);

private:
    void _webSettingsListener(const AppSettings& settings);

    AntminerRepository _webRepository;
    StreamSubscription _webSettingsSubscription;
    std::optional<AntminerConfDto> _conf;
    std::optional<QString> _systemInfoType;
    std::optional<MinerTypeDto> _minerType;
    std::optional<QString> _platform;
};
